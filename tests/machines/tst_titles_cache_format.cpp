// SPDX-License-Identifier: GPL-3.0-or-later
// The titles cache's bytes: read back as written, and none at all when they are another
// emulator's, another version's, damaged or of no machine.

#include "machines/caches.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Two machines, titles in more than one script: a decomposed accent, Arabic.
const QByteArray listing = "pong\tPong e\xcc\x81\n"
                           "pacman\tPac-Man \xd9\x84\xd8\xb9\xd8\xa8\n";

} // namespace

class TitlesCacheFormatTest : public QObject
{
    Q_OBJECT

private slots:
    void readBackAsWritten();
    void keepsTheSnapshotFolder();
    void foreignOrDamagedIsNone_data();
    void foreignOrDamagedIsNone();
};

void TitlesCacheFormatTest::readBackAsWritten()
{
    const QByteArray bytes =
        zendrix::formatTitlesCache("key", zendrix::MachineTitles::fromListing(listing));
    const std::optional<zendrix::MachineTitles> titles = zendrix::parseTitlesCache(bytes, "key");
    QVERIFY(titles.has_value());
    QCOMPARE(titles->size(), 2);
    QCOMPARE(titles->titleOf("pong"), u"Pong e\u0301"_s);
    QCOMPARE(titles->titleOf("pacman"), u"Pac-Man \u0644\u0639\u0628"_s);
    QCOMPARE(titles->snapshotFolder(), QString());
}

// The snapshot folder the adapter told is kept with the titles, in more than one script.
void TitlesCacheFormatTest::keepsTheSnapshotFolder()
{
    const QByteArray told = "\tsnapshots\t/home/e\xcc\x81/\xd9\x84/snap\n" + listing;
    const std::optional<zendrix::MachineTitles> titles = zendrix::parseTitlesCache(
        zendrix::formatTitlesCache("key", zendrix::MachineTitles::fromListing(told)), "key");
    QVERIFY(titles.has_value());
    QCOMPARE(titles->size(), 2);
    QCOMPARE(titles->snapshotFolder(), u"/home/e\u0301/\u0644/snap"_s);
    QCOMPARE(titles->titleOf("pong"), u"Pong e\u0301"_s);
}

void TitlesCacheFormatTest::foreignOrDamagedIsNone_data()
{
    const QByteArray good =
        zendrix::formatTitlesCache("key", zendrix::MachineTitles::fromListing(listing));
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("another emulator") << good << QByteArray("other");
    QTest::newRow("another version")
        << QByteArray(good).replace("cache 2\n", "cache 3\n") << QByteArray("key");
    // The version before the snapshot folder was kept: asked again, so that it is learnt.
    QTest::newRow("the version before")
        << QByteArray(good).replace("cache 2\n", "cache 1\n") << QByteArray("key");
    QTest::newRow("cut") << good.first(good.size() - 3) << QByteArray("key");
    QByteArray flipped = good;
    flipped[flipped.size() - 10] = char(flipped[flipped.size() - 10] ^ 0x55);
    QTest::newRow("a byte changed") << flipped << QByteArray("key");
    // The count of machines after the key, "2", says another.
    QTest::newRow("another count")
        << QByteArray(good).replace("3:key2\n", "3:key3\n") << QByteArray("key");
    QTest::newRow("no machines") << zendrix::formatTitlesCache(
                                        "key", zendrix::MachineTitles::fromListing("no tab\n"))
                                 << QByteArray("key");
    QTest::newRow("empty") << QByteArray() << QByteArray("key");
    QTest::newRow("junk") << QByteArray("zendrix titles cache 2\n3:key2\nxyz") << QByteArray("key");
}

void TitlesCacheFormatTest::foreignOrDamagedIsNone()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, key);
    QVERIFY(!zendrix::parseTitlesCache(bytes, key).has_value());
}

QTEST_MAIN(TitlesCacheFormatTest)
#include "tst_titles_cache_format.moc"
