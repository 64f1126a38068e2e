// SPDX-License-Identifier: GPL-3.0-or-later
#include "machines/machine_titles.h"

#include <QTest>

using namespace Qt::StringLiterals;
using zendrix::MachineTitles;

// Checks the lookup of machine titles in a tab-separated listing, the snapshot folder line such a
// listing may carry, and the machine name taken from a ROM file's name. A slot ending in _data
// fills a table, and Qt Test runs the slot of the same name without that ending once per row,
// which reads the row back with QFETCH. Column names and types must therefore agree between the
// two. Titles are built afresh from text wherever they are needed, so no slot depends on another.
class MachineTitlesTest : public QObject
{
    Q_OBJECT

private slots:
    void findsTitlesByExactName_data();
    void findsTitlesByExactName();
    void theFirstOfANameListedAgainIsFound();
    void listingWithoutMachines_data();
    void listingWithoutMachines();
    void snapshotFolderLine_data();
    void snapshotFolderLine();
    void machineOfRomFile_data();
    void machineOfRomFile();
};

void MachineTitlesTest::findsTitlesByExactName_data()
{
    // Values are streamed into a row in the order of these columns and must have exactly their
    // types, which is why the literals are wrapped in QByteArray or given the _s suffix.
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
    QTest::newRow("UTF-8 title") << listing << QByteArray("attache") << u"Attaché"_s;
    QTest::newRow("last line without newline")
        << listing << QByteArray("pong") << u"Pong (Rev E) [TTL]"_s;
    // Only a whole name matches: pac is the start of pacman, and pacmanf starts with it, yet both
    // give no title.
    QTest::newRow("prefix of a name") << listing << QByteArray("pac") << QString();
    QTest::newRow("longer than a name") << listing << QByteArray("pacmanf") << QString();
    QTest::newRow("other letter case") << listing << QByteArray("PACMAN") << QString();
    QTest::newRow("line without a tab") << listing << QByteArray("no tab here") << QString();
    QTest::newRow("empty name") << listing << QByteArray() << QString();
    QTest::newRow("before every name") << listing << QByteArray("0") << QString();
    QTest::newRow("after every name") << listing << QByteArray("zzz") << QString();
}

void MachineTitlesTest::findsTitlesByExactName()
{
    QFETCH(QByteArray, listing);
    QFETCH(QByteArray, name);
    QFETCH(QString, title);
    const MachineTitles titles = MachineTitles::fromListing(listing);
    // Seven lines give five entries: the line without a tab and the one with nothing before its
    // tab are dropped, while the second pacman still counts.
    QCOMPARE(titles.size(), 5);
    QCOMPARE(titles.titleOf(name), title);
}

// Enough names listed more than once, and out of order, that a sort that does not keep equal
// names in their order would put a later title first.
void MachineTitlesTest::theFirstOfANameListedAgainIsFound()
{
    // Adding 100 gives m100 to m139, all of one length, so byte order and number order agree.
    const auto name = [](int machine) {
        return "m" + QByteArray::number(machine + 100);
    };
    QByteArray listing;
    for (const QByteArray copy : {"first", "second", "third"}) {
        for (int machine = 39; machine >= 0; --machine)
            listing += name(machine) + '\t' + copy + " title of " + name(machine) + '\n';
    }
    const MachineTitles titles = MachineTitles::fromListing(listing);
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
    QTest::newRow("an error message") << QByteArray("Error: unknown option: -listfull\n");
}

void MachineTitlesTest::listingWithoutMachines()
{
    QFETCH(QByteArray, listing);
    const MachineTitles titles = MachineTitles::fromListing(listing);
    QVERIFY(titles.isEmpty());
    QCOMPARE(titles.titleOf("pacman"), QString());
}

// The line that tells the snapshot folder, before the machines, names none of them.
void MachineTitlesTest::snapshotFolderLine_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("machines");
    // The line begins with a tab, so its name field is empty; it gives the folder and is left out
    // of the count, which is 1 for pong alone.
    QTest::newRow("told") << QByteArray("\tsnapshots\t/root/.mame/snap\npong\tPong\n")
                          << u"/root/.mame/snap"_s << 1;
    // Only the tabs around the word snapshots divide the line; a later one belongs to the path.
    QTest::newRow("a tab in the folder")
        << QByteArray("\tsnapshots\t/a\tb\npong\tPong\n") << u"/a\tb"_s << 1;
    QTest::newRow("not told") << QByteArray("pong\tPong\n") << QString() << 1;
    // A path that does not start at the root is not taken, and the line still does not count as a
    // machine.
    QTest::newRow("relative") << QByteArray("\tsnapshots\tsnap\npong\tPong\n") << QString() << 1;
    QTest::newRow("another word") << QByteArray("\tsnapshot\t/snap\npong\tPong\n") << QString()
                                  << 1;
    // A machine may be called so: it is a machine, not the folder.
    QTest::newRow("a machine called snapshots")
        << QByteArray("snapshots\t/snap\npong\tPong\n") << QString() << 2;
}

void MachineTitlesTest::snapshotFolderLine()
{
    QFETCH(QByteArray, listing);
    QFETCH(QString, folder);
    QFETCH(int, machines);
    const MachineTitles titles = MachineTitles::fromListing(listing);
    QCOMPARE(titles.snapshotFolder(), folder);
    QCOMPARE(titles.size(), machines);
    QCOMPARE(titles.titleOf("pong"), u"Pong"_s);
    QCOMPARE(titles.titleOf(""), QString());
    // Read again from what it keeps, as the cache does.
    QCOMPARE(MachineTitles::fromListing(titles.listing()).snapshotFolder(), folder);
}

void MachineTitlesTest::machineOfRomFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("machine");
    QTest::newRow("zip") << QByteArray("pong.zip") << QByteArray("pong");
    // Cutting four characters would leave galag, so this extension has to be recognised and only
    // its three taken off.
    QTest::newRow("7z, not the cut") << QByteArray("galaga.7z") << QByteArray("galaga");
    QTest::newRow("upper case") << QByteArray("DKONG.ZiP") << QByteArray("DKONG");
    QTest::newRow("another extension: the cut") << QByteArray("pacman.rar") << QByteArray("pacman");
    // Seven characters less the last four leave gal, even though there is no dot.
    QTest::newRow("no extension: the cut") << QByteArray("galaga1") << QByteArray("gal");
    QTest::newRow("two extensions") << QByteArray("pong.zip.bak") << QByteArray("pong.zip");
    QTest::newRow("four characters: none") << QByteArray("pong") << QByteArray();
    QTest::newRow("extension alone: none") << QByteArray(".zip") << QByteArray();
    QTest::newRow("short: whole") << QByteArray("ab") << QByteArray("ab");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // Without its extension this would be -listxml, which begins with a dash as an option does, so
    // the result is empty.
    QTest::newRow("option") << QByteArray("-listxml.zip") << QByteArray();
    QTest::newRow("option once mended") << QByteArray("-.7z") << QByteArray();
    QTest::newRow("spaces") << QByteArray("my game.zip") << QByteArray("my game");
    QTest::newRow("decomposed accent")
        << QByteArray("e\xcc\x81lan.7z") << QByteArray("e\xcc\x81lan");
    // Five letters of two bytes each: dropping four letters leaves the first, whereas dropping
    // four bytes would leave three letters.
    QTest::newRow("Arabic, cut by characters")
        << QByteArray("\xd9\x84\xd8\xb9\xd8\xa8\xd8\xa9\xd9\x84") << QByteArray("\xd9\x84");
    // The byte ff is not valid UTF-8, yet it must come back unchanged and not as a replacement
    // character.
    QTest::newRow("stray byte is one character")
        << QByteArray("ab\xff.bin") << QByteArray("ab\xff");
}

// The machine Start Game runs of a ROM file, the one its title and its audit go by.
void MachineTitlesTest::machineOfRomFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, machine);
    QCOMPARE(zendrix::machineOfRomFile(file), machine);
}

QTEST_APPLESS_MAIN(MachineTitlesTest)
#include "tst_machine_titles.moc"
