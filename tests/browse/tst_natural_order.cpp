#include "browse/natural_order.h"

#include <QTest>

#include <algorithm>
#include <random>

using namespace Qt::StringLiterals;
using namespace zendrix;

class NaturalOrderTest : public QObject
{
    Q_OBJECT

private slots:
    void comparesPairs_data();
    void comparesPairs();
    void tiesStillGetAFixedOrder_data();
    void tiesStillGetAFixedOrder();
    void sortsWholeLists_data();
    void sortsWholeLists();
};

void NaturalOrderTest::comparesPairs_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("order"); // -1: left first, 0: tie, 1: right first

    QTest::newRow("digit runs are numbers") << u"game2.zip"_s << u"game10.zip"_s << -1;
    QTest::newRow("numbers in the middle") << u"sf2ce"_s << u"sf10"_s << -1;
    QTest::newRow("second number decides") << u"a1b2"_s << u"a1b10"_s << -1;
    QTest::newRow("case ignored") << u"Alpha"_s << u"beta"_s << -1;
    QTest::newRow("case ignored, other way") << u"alpha"_s << u"Beta"_s << -1;
    QTest::newRow("case only") << u"PACMAN.ZIP"_s << u"pacman.zip"_s << 0;
    QTest::newRow("non-ASCII case only") << u"Émile"_s << u"émile"_s << 0;
    QTest::newRow("leading zeros") << u"game02"_s << u"game2"_s << 0;
    QTest::newRow("zero and nothing") << u"game0"_s << u"game"_s << 1;
    QTest::newRow("prefix first") << u"game"_s << u"game1"_s << -1;
    QTest::newRow("empty first") << QString() << u"a"_s << -1;
    QTest::newRow("digits before letters") << u"1942.zip"_s << u"asteroid.zip"_s << -1;
    QTest::newRow("numbers longer than 64 bits")
        << u"x123456789012345678901234567891"_s << u"x123456789012345678901234567890"_s << 1;
    QTest::newRow("long number after short one") << u"v9"_s << u"v100000000000000000000"_s << -1;
    QTest::newRow("dot before letters") << u"mame.ini"_s << u"mamea"_s << -1;
}

void NaturalOrderTest::comparesPairs()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(int, order);

    QCOMPARE(std::clamp(naturalCompare(left, right), -1, 1), order);
    QCOMPARE(std::clamp(naturalCompare(right, left), -1, 1), -order);
    if (order != 0) {
        QCOMPARE(naturallyBefore(left, right), order < 0);
        QCOMPARE(naturallyBefore(right, left), order > 0);
    }
}

void NaturalOrderTest::tiesStillGetAFixedOrder_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");

    QTest::newRow("case") << u"Game.zip"_s << u"game.zip"_s;
    QTest::newRow("leading zeros") << u"game002"_s << u"game2"_s;
}

void NaturalOrderTest::tiesStillGetAFixedOrder()
{
    QFETCH(QString, left);
    QFETCH(QString, right);

    // Exactly one comes first, or sorting would be free to shuffle them.
    QVERIFY(naturallyBefore(left, right) != naturallyBefore(right, left));
    QVERIFY(!naturallyBefore(left, left));
}

void NaturalOrderTest::sortsWholeLists_data()
{
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("ROM archives") << QStringList{
        u"88games.zip"_s,  u"1942.zip"_s,  u"asteroid.zip"_s, u"Galaga.zip"_s,
        u"galaxian.zip"_s, u"mslug.zip"_s, u"mslug2.zip"_s,   u"mslug10.zip"_s,
        u"pacman.zip"_s,   u"SF2.zip"_s,   u"sf2ce.zip"_s,    u"sfa3.zip"_s};
    QTest::newRow("case twins and zeros") << QStringList{
        u"DISK1"_s, u"Disk1"_s, u"disk01"_s, u"disk1"_s, u"disk2"_s, u"disk010"_s, u"disk10"_s};
    QTest::newRow("track numbers")
        << QStringList{u"track 1.wav"_s,  u"track 2.wav"_s,  u"track 9.wav"_s,
                       u"track 10.wav"_s, u"track 11.wav"_s, u"track 100.wav"_s};
}

void NaturalOrderTest::sortsWholeLists()
{
    QFETCH(QStringList, expected);

    std::mt19937 shuffler(20240601);
    for (int round = 0; round < 20; ++round) {
        QStringList names = expected;
        std::shuffle(names.begin(), names.end(), shuffler);
        sortNaturally(names);
        QCOMPARE(names, expected);
    }
}

QTEST_APPLESS_MAIN(NaturalOrderTest)
#include "tst_natural_order.moc"
