// SPDX-License-Identifier: GPL-3.0-or-later
#include "names/machine_titles.h"

#include <QTest>

using namespace Qt::StringLiterals;
using zendrix::MachineTitles;

// Feeds small listings of tab-separated names and titles to MachineTitles::fromListing, then
// checks how many entries came of them and which title an exact name finds. Two of the tests take
// their input from tables filled by their _data slots, and the third builds one long listing in a
// loop. Nothing outlives a slot's run, so the tests can be run singly or in any order.
class MachineTitlesTest : public QObject
{
    Q_OBJECT

private slots:
    void findsTitlesByExactName_data();
    void findsTitlesByExactName();
    void theFirstOfANameListedAgainIsFound();
    void listingWithoutMachines_data();
    void listingWithoutMachines();
};

void MachineTitlesTest::findsTitlesByExactName_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("title");

    // Out of order, as the emulator lists them, and with a last line that has no newline.
    const QByteArray listing = "sf2ce\tStreet Fighter II': Champion Edition (World 920513)\n"
                               "pacman\tPac-Man (Midway)\n"
                               "attache\tAttach\xc3\xa9\n"
                               "no tab here\n"
                               "\tnameless\n"
                               "pacman\tlisted twice\n"
                               "pong\tPong (Rev E) [TTL]";
    QTest::newRow("first line") << listing << QByteArray("sf2ce")
                                << u"Street Fighter II': Champion Edition (World 920513)"_s;
    QTest::newRow("of a name listed twice, the first")
        << listing << QByteArray("pacman") << u"Pac-Man (Midway)"_s;
    // Names are looked up as bytes but titles come back decoded: the two bytes c3 a9 become the
    // one letter é.
    QTest::newRow("UTF-8 title") << listing << QByteArray("attache") << u"Attaché"_s;
    QTest::newRow("last line without newline")
        << listing << QByteArray("pong") << u"Pong (Rev E) [TTL]"_s;
    QTest::newRow("prefix of a name") << listing << QByteArray("pac") << QString();
    QTest::newRow("longer than a name") << listing << QByteArray("pacmanf") << QString();
    QTest::newRow("other letter case") << listing << QByteArray("PACMAN") << QString();
    QTest::newRow("line without a tab") << listing << QByteArray("no tab here") << QString();
    QTest::newRow("empty name") << listing << QByteArray() << QString();
    // In byte order 0 comes before attache and zzz after sf2ce, so these two rows probe both ends
    // of the sorted names.
    QTest::newRow("before every name") << listing << QByteArray("0") << QString();
    QTest::newRow("after every name") << listing << QByteArray("zzz") << QString();
}

void MachineTitlesTest::findsTitlesByExactName()
{
    QFETCH(QByteArray, listing);
    QFETCH(QByteArray, name);
    QFETCH(QString, title);
    const MachineTitles titles = MachineTitles::fromListing(listing);
    // Of the seven lines, those of sf2ce, attache and pong count once and pacman twice, which
    // makes 5; a line without a tab or without a name does not count.
    QCOMPARE(titles.size(), 5);
    // A null and an empty QString compare equal, so the rows that expect QString() accept either.
    QCOMPARE(titles.titleOf(name), title);
}

// Enough names listed more than once, and out of order, that a sort that does not keep equal
// names in their order would put a later title first.
void MachineTitlesTest::theFirstOfANameListedAgainIsFound()
{
    const auto name = [](int machine) {
        return "m" + QByteArray::number(machine + 100);
    };
    QByteArray listing;
    for (const QByteArray copy : {"first", "second", "third"}) {
        for (int machine = 39; machine >= 0; --machine)
            listing += name(machine) + '\t' + copy + " title of " + name(machine) + '\n';
    }
    const MachineTitles titles = MachineTitles::fromListing(listing);
    // Three rounds of 40 names: repeats are kept as entries of their own and not merged.
    QCOMPARE(titles.size(), 120);
    for (int machine = 0; machine < 40; ++machine) {
        QCOMPARE(titles.titleOf(name(machine)),
                 u"first title of "_s + QString::fromLatin1(name(machine)));
    }
}

void MachineTitlesTest::listingWithoutMachines_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("newlines") << QByteArray("\n\n");
    // Output that is not a listing has no tab in it, so it yields no machine.
    QTest::newRow("an error message") << QByteArray("Error: unknown option: -listfull\n");
}

void MachineTitlesTest::listingWithoutMachines()
{
    QFETCH(QByteArray, listing);
    const MachineTitles titles = MachineTitles::fromListing(listing);
    QVERIFY(titles.isEmpty());
    QCOMPARE(titles.titleOf("pacman"), QString());
}

// The slots need no application object or event loop, so this main makes none.
QTEST_APPLESS_MAIN(MachineTitlesTest)
#include "tst_machine_titles.moc"
