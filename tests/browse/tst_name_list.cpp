// SPDX-License-Identifier: GPL-3.0-or-later
// The packed names of a folder: the longest name, counted as the names are added, and the search
// prefixes that type-ahead looks at first, both made several bytes at a time; and readings that
// start from the memory a reading before them left.
#include "browse/folder_reading.h"
#include "names/name_codec.h"
#include "tests/support/stray_byte.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace zendrix;

namespace {

using zendrix::testing::stray;

NameList sortedList(const QStringList& names)
{
    NameList list;
    for (const QString& name : names) {
        const QByteArray bytes = encodeName(name);
        list.append(bytes.constData(), std::size_t(bytes.size()));
    }
    list.sortNaturally();
    return list;
}

// Makes `count` empty files named PREFIX1.zip to PREFIXcount.zip in `folder`, and a subfolder.
void makeFolder(const QString& folder, const char* prefix, int count)
{
    QVERIFY(QDir().mkpath(folder + u"/sub"_s));
    for (int number = 1; number <= count; ++number) {
        const QByteArray path =
            encodeName(folder) + '/' + prefix + QByteArray::number(number) + ".zip";
        const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(descriptor >= 0);
        ::close(descriptor);
    }
}

} // namespace

class NameListTest : public QObject
{
    Q_OBJECT

private slots:
    void theLongestNameHasTheMostCharacters_data();
    void theLongestNameHasTheMostCharacters();
    void typedTextFindsItsName_data();
    void typedTextFindsItsName();
    void aReadingLeavesNothingOfItsNamesToTheNext();
    void aLargeFolderIsSortedOnSeveralThreads();
};

void NameListTest::theLongestNameHasTheMostCharacters_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("longest");

    // Lengths on both sides of a word of eight bytes, and of two.
    for (const int length : {6, 7, 8, 9, 15, 16, 17}) {
        QTest::addRow("%d ASCII characters", length)
            << QStringList{QString(length - 1, u'b'), QString(length, u'a'), u"c"_s}
            << QString(length, u'a');
    }
    QTest::newRow("accents take two bytes, count one")
        << QStringList{u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"_s, u"abcdefghi"_s}
        << u"abcdefghi"_s;
    QTest::newRow("Arabic letters take two bytes, count one")
        << QStringList{u"\u0644\u0639\u0628\u0629\u0644\u0639\u0628\u0629 1"_s, u"abcdefghijk"_s}
        << u"abcdefghijk"_s;
    QTest::newRow("three bytes each, across a word")
        << QStringList{u"\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac"_s, u"abcdefg"_s} << u"abcdefg"_s;
    QTest::newRow("an accent at the end of a word and after it")
        << QStringList{u"bbbbbbbb"_s, u"aaaaaa\u00e9\u00e9\u00e9"_s}
        << u"aaaaaa\u00e9\u00e9\u00e9"_s;
    QTest::newRow("decomposed accents are characters of their own")
        << QStringList{u"e\u0301e\u0301e\u0301e\u0301e\u0301"_s, u"abcdefghi"_s}
        << u"e\u0301e\u0301e\u0301e\u0301e\u0301"_s;
    QTest::newRow("stray bytes count one each")
        << QStringList{u"a"_s + stray(0xE9) + stray(0xE9) + stray(0xE9) + stray(0xE9) +
                           stray(0xE9) + stray(0xE9) + stray(0xE9) + stray(0xE9) + stray(0xE9),
                       u"abcdefghi"_s}
        << u"a"_s + stray(0xE9) + stray(0xE9) + stray(0xE9) + stray(0xE9) + stray(0xE9) +
               stray(0xE9) + stray(0xE9) + stray(0xE9) + stray(0xE9);
}

void NameListTest::theLongestNameHasTheMostCharacters()
{
    QFETCH(QStringList, names);
    QFETCH(QString, longest);

    const NameList list = sortedList(names);
    QCOMPARE(list.nameAt(list.longestRow()), longest);
}

void NameListTest::typedTextFindsItsName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found"); // empty for none

    QTest::newRow("one letter, in the other case") << u"G"_s << u"g"_s;
    QTest::newRow("two letters") << u"ga"_s << u"ga"_s;
    QTest::newRow("three letters") << u"GAL"_s << u"Gal"_s;
    QTest::newRow("four letters, capitals at every place") << u"galA"_s << u"gALa.zip"_s;
    QTest::newRow("past the prefix") << u"gala~z"_s << u"GaLa~zip"_s;
    QTest::newRow("the last printable byte") << u"~"_s << u"~tilde"_s;
    QTest::newRow("an accent") << u"\u00e9l"_s << u"\u00c9lan"_s;
    QTest::newRow("accents at every place")
        << u"\u00e4\u00f6\u00fc\u00df"_s << u"\u00c4\u00d6\u00dc\u00dfe"_s;
    QTest::newRow("Greek capitals") << u"\u03c9me"_s << u"\u03a9MEGA"_s;
    QTest::newRow("an accent, then a character of three bytes")
        << u"\u00e9\u20ac"_s << u"\u00e9\u20acx"_s;
    QTest::newRow("a line break of two bytes shows as its symbol") << u"n\u2424"_s << u"n\u0085l"_s;
    QTest::newRow("a no-break space") << u"a\u00a0b"_s << u"A\u00a0B"_s;
    QTest::newRow("a stray byte shows as the replacement character")
        << u"x\ufffd"_s << u"x"_s + stray(0xE9) + u"y"_s;
    QTest::newRow("Arabic") << u"\u0644\u0639"_s << u"\u0644\u0639\u0628\u0629"_s;
    QTest::newRow("delete shows as its symbol") << u"g\u2421"_s << u"g\u007fx"_s;
    QTest::newRow("a letter no name starts with") << u"q"_s << QString();
    QTest::newRow("longer than any name") << u"gala.zip2"_s << QString();
}

void NameListTest::typedTextFindsItsName()
{
    QFETCH(QString, typed);
    QFETCH(QString, found);

    const NameList list =
        sortedList({u"gALa.zip"_s, u"GaLa~zip"_s, u"Gal"_s, u"ga"_s, u"g"_s, u"~tilde"_s,
                    u"\u00c9lan"_s, u"x"_s + stray(0xE9) + u"y"_s, u"\u0644\u0639\u0628\u0629"_s,
                    u"g\u007fx"_s, u"zzz"_s, u"\u00c4\u00d6\u00dc\u00dfe"_s, u"\u03a9MEGA"_s,
                    u"\u00e9\u20acx"_s, u"n\u0085l"_s, u"A\u00a0B"_s});
    const qsizetype row = list.firstStartingWith(typed, 0, true, Qt::CaseInsensitive);
    QCOMPARE(row < 0 ? QString() : list.nameAt(row), found);
}

// Folders of several batches of entries leave their keys' memory and their buffers to the next
// reading; a small one frees them. Whatever was left, each reading is of its own folder alone.
void NameListTest::aReadingLeavesNothingOfItsNamesToTheNext()
{
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString first = base.filePath(u"first"_s);
    const QString second = base.filePath(u"second"_s);
    const QString small = base.filePath(u"small"_s);
    makeFolder(first, "game", 12000);
    makeFolder(second, "b", 10000);
    makeFolder(small, "s", 3);

    ReadingMemory memory;
    for (const QString& folder : {first, second, small, second}) {
        const FolderReading reading = readFolder(folder, Cancellation::never(), &memory);
        QVERIFY(reading.succeeded());
        const NameList& files = reading.contents->files;
        QCOMPARE(reading.contents->folders.size(), 1);
        QCOMPARE(reading.contents->folders.nameAt(0), u"sub"_s);
        if (folder == first) {
            QCOMPARE(files.size(), 12000);
            QCOMPARE(files.nameAt(11999), u"game12000.zip"_s);
            QCOMPARE(files.firstStartingWith(u"GAME1200"_s, 0, false, Qt::CaseInsensitive), 1199);
        } else if (folder == small) {
            QCOMPARE(files.size(), 3);
            QCOMPARE(files.nameAt(2), u"s3.zip"_s);
        } else {
            QCOMPARE(files.size(), 10000);
            for (qsizetype row = 0; row < files.size(); ++row)
                QCOMPARE(files.nameAt(row), u"b%1.zip"_s.arg(row + 1));
            QCOMPARE(files.nameAt(files.longestRow()), u"b10000.zip"_s);
            QCOMPARE(files.firstStartingWith(u"B10"_s, 0, false, Qt::CaseInsensitive), 9);
            QCOMPARE(files.firstStartingWith(u"game"_s, 0, true, Qt::CaseInsensitive), -1);
        }
    }
}

// Enough files that their sort is shared out among threads by the first byte of their keys, one
// letter's share much larger than the others' ("game" names), a file alone in its share, and
// enough folders to be sorted on a thread of their own beside them: every name in its place.
// Letter case alternates, which the order ignores, so each letter's names hold both cases.
void NameListTest::aLargeFolderIsSortedOnSeveralThreads()
{
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString folder = base.path();
    constexpr int filesALetter = 700, foldersALetter = 160, games = 6000;
    const auto name = [](int letter, int number, const char* middle) {
        const char first = char((number % 2 == 0 ? 'a' : 'A') + letter);
        return QByteArray(1, first) + middle + QByteArray::number(number);
    };
    // In natural order: the one file whose name starts with a number, then each letter's files
    // by number, "g" followed by the "game" files.
    QList<QByteArray> files = {"7 up.zip"};
    QList<QByteArray> folders;
    for (int letter = 0; letter < 26; ++letter) {
        for (int number = 1; number <= filesALetter; ++number)
            files.append(name(letter, number, "") + ".zip");
        if (letter == 'g' - 'a') {
            for (int number = 1; number <= games; ++number)
                files.append(name(letter, number, "ame") + ".zip");
        }
        for (int number = 1; number <= foldersALetter; ++number)
            folders.append(name(letter, number, " dir "));
    }
    for (const QByteArray& file : files) {
        const QByteArray path = encodeName(folder) + '/' + file;
        const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(descriptor >= 0);
        ::close(descriptor);
    }
    for (const QByteArray& sub : folders)
        QVERIFY(QDir().mkdir(folder + u'/' + QString::fromLatin1(sub)));

    ReadingMemory memory;
    for (int reading = 0; reading < 2; ++reading) {
        const FolderReading read = readFolder(folder, Cancellation::never(), &memory);
        QVERIFY(read.succeeded());
        const NameList& readFiles = read.contents->files;
        const NameList& readFolders = read.contents->folders;
        QCOMPARE(readFiles.size(), files.size());
        QCOMPARE(readFolders.size(), folders.size());
        for (qsizetype row = 0; row < files.size(); ++row)
            QCOMPARE(readFiles.bytesAt(row), files[row]);
        for (qsizetype row = 0; row < folders.size(); ++row)
            QCOMPARE(readFolders.bytesAt(row), folders[row]);
        QCOMPARE(readFiles.firstStartingWith(u"Q13"_s, 0, false, Qt::CaseInsensitive),
                 1 + 16 * filesALetter + games + 12);
        QCOMPARE(readFiles.firstStartingWith(u"GAME6"_s, 0, false, Qt::CaseInsensitive),
                 1 + 7 * filesALetter + 5);
        QCOMPARE(readFiles.nameAt(readFiles.longestRow()).size(), 12);
        QCOMPARE(readFolders.nameAt(readFolders.longestRow()).size(), 9);
    }
}

QTEST_APPLESS_MAIN(NameListTest)
#include "tst_name_list.moc"
