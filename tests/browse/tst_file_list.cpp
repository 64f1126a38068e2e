// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/file_list.h"
#include "names/name_codec.h"

#include "folder_fixture.h"
#include "tests/support/stray_byte.h"

#include <QDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;
using namespace zendrix;

namespace {

using zendrix::testing::stray;

// Reads `folder` and shows it in `files`, as a browser group does with its directory list's
// reading; returns that reading.
FolderReading showRead(FileList& files, const QString& folder)
{
    // The folder is read on the calling thread, so the rows are there when this returns. A failed
    // reading is shown and returned as well; callers that need a good one check succeeded().
    const ShownFolder shown{folder, readFolder(folder)};
    files.showFolder(shown);
    return shown.reading;
}

} // namespace
using namespace zendrix::test;

// Tests FileList by itself: showRead hands it a finished reading, so there is no thread to wait
// for. The tests that click rows or press keys first show the window and wait until it is exposed,
// since input and row positions need a view that has been laid out.
class FileListTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listsEveryVisibleFile_data();
    void listsEveryVisibleFile();
    void sortsAsAPersonExpects();
    void listsTensOfThousandsOfFilesInOrder();
    void selectedFileNameIsTheBareName();
    void noFileIsSelectedInAnotherFolder();
    void theSameFolderAgainIsReadAgainAndKeepsTheSelection();
    void listsANameThatIsNotValidUtf8();
    void showsControlCharactersOnOneLine();
    void unreadableFolderLeavesTheListEmpty_data();
    void unreadableFolderLeavesTheListEmpty();

private:
    QString m_startFolder = QDir::currentPath();
    // Filled by init() and emptied by cleanup(), so each run, and each row of a table, has a
    // folder of its own.
    std::optional<TemporaryFolder> m_temporary;
};

void FileListTest::init()
{
    m_temporary.emplace();
    QVERIFY(m_temporary->isValid());
}

void FileListTest::cleanup()
{
    // Leaves the temporary folder before removing it, in case a test made it the current one.
    QDir::setCurrent(m_startFolder);
    m_temporary.reset();
}

void FileListTest::listsEveryVisibleFile_data()
{
    addEntryRows();
}

void FileListTest::listsEveryVisibleFile()
{
    QFETCH(Entry, entry);
    QFETCH(QString, name);
    QFETCH(bool, isFile);
    QFETCH(bool, isFolder);

    // The folder is named after the table row, so a failure that prints the path also tells which
    // case it was.
    const QString folder = m_temporary->filePath(QString::fromUtf8(QTest::currentDataTag()));
    makeFolder(folder);
    // This file must be listed in each case, so an empty list cannot pass for an entry that was
    // rightly left out.
    makeFile(folder + u"/zzz-neighbour.zip"_s);
    makeEntry(entry, folder, name);

    QWidget window;
    FileList files(&window);
    QVERIFY(showRead(files, folder).succeeded());

    // Which names are listed matters here, not their order.
    QStringList expected =
        isFile ? QStringList{name, u"zzz-neighbour.zip"_s} : QStringList{u"zzz-neighbour.zip"_s};
    QStringList listed = files.fileNames();
    // Both sides are sorted the same way, so the entry's name may fall before or after its
    // neighbour.
    expected.sort();
    listed.sort();
    QCOMPARE(listed, expected);

    // The one reading of the folder sorts each entry into the folders, the files or neither.
    const FolderReading reading = readFolder(folder);
    QVERIFY(reading.succeeded());
    // Rows are looked up by the bytes of the name, and a name that is not there gives a negative
    // row. An entry that is neither a file nor a folder to be shown has to be absent from both
    // lists.
    QCOMPARE(reading.contents->files.rowOf(encodeName(name)) >= 0, isFile);
    QCOMPARE(reading.contents->folders.rowOf(encodeName(name)) >= 0, isFolder);
}

void FileListTest::sortsAsAPersonExpects()
{
    // The order compares numbers by value, so 88 comes before 1942 and "game2" before "Game10",
    // and it ignores case, so "Galaga" comes before "galaxian". A name that ends or goes on with a
    // dot comes before one that goes on with a digit: "mslug.zip", then "mslug2.zip".
    const QStringList expected = {u"88games.zip"_s,  u"1942.zip"_s,    u"Galaga.zip"_s,
                                  u"galaxian.zip"_s, u"game2.zip"_s,   u"Game10.zip"_s,
                                  u"mame"_s,         u"mame.ini"_s,    u"mslug.zip"_s,
                                  u"mslug2.zip"_s,   u"mslug10.zip"_s, u"Zaxxon.zip"_s};
    for (const QString& name : expected)
        makeFile(m_temporary->filePath(name));

    QWidget window;
    FileList files(&window);
    showRead(files, m_temporary->path());

    QCOMPARE(files.fileNames(), expected);
}

void FileListTest::listsTensOfThousandsOfFilesInOrder()
{
    // Numbered names written in shuffled order catch a list that is cut short or sorted as
    // plain text.
    constexpr int count = 20000;
    // 7919 shares no factor with 20000, so the remainders take each number from 0 to 19999 exactly
    // once: 0, 7919, 15838, 3757 and so on. The largest product is about 158 million, which fits
    // an int.
    for (int i = 0; i < count; ++i)
        makeFile(m_temporary->filePath(u"game%1.zip"_s.arg((i * 7919) % count)));

    QWidget window;
    FileList files(&window);
    showRead(files, m_temporary->path());

    const QStringList names = files.fileNames();
    QCOMPARE(names.size(), count);
    // A sample is enough, as one misplaced or lost name shifts those after it. The steps run from
    // 0 to 19940, so the last name is compared separately.
    for (int i = 0; i < count; i += 997)
        QCOMPARE(names[i], u"game%1.zip"_s.arg(i));
    QCOMPARE(names.last(), u"game%1.zip"_s.arg(count - 1));
}

void FileListTest::selectedFileNameIsTheBareName()
{
    makeFile(m_temporary->filePath(u"a.zip"_s));
    makeFile(m_temporary->filePath(u"b.zip"_s));
    QWidget window;
    FileList files(&window);
    showRead(files, m_temporary->path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(!files.accessibleName().isEmpty());
    // Showing a folder selects nothing, and no selection gives an empty name.
    QCOMPARE(files.selectedFileName(), QString());
    clickRow(&files, 1);
    QCOMPARE(files.selectedFileName(), u"b.zip"_s);
    // The arrow key moves the selection along with the current row, from the second row to the
    // first.
    QTest::keyClick(&files, Qt::Key_Up);
    QCOMPARE(files.selectedFileName(), u"a.zip"_s);
}

void FileListTest::noFileIsSelectedInAnotherFolder()
{
    const QString first = m_temporary->filePath(u"first"_s);
    const QString second = m_temporary->filePath(u"second"_s);
    // Both folders hold the same names, so a selection carried over by name or by row would find a
    // match and be noticed.
    for (const QString& folder : {first, second}) {
        makeFolder(folder);
        makeFile(folder + u"/a.zip"_s);
        makeFile(folder + u"/b.zip"_s);
    }
    QWidget window;
    FileList files(&window);
    showRead(files, first);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The list starts in "first", goes to "second" and comes back, so the second turn also shows
    // that a return does not bring the old selection back.
    for (const QString& folder : {second, first}) {
        clickRow(&files, 1);
        QCOMPARE(files.selectedFileName(), u"b.zip"_s);
        showRead(files, folder);
        QCOMPARE(files.folder(), folder);
        QCOMPARE(files.selectedFileName(), QString());
        QVERIFY(!files.selectionModel()->hasSelection());
    }
}

void FileListTest::theSameFolderAgainIsReadAgainAndKeepsTheSelection()
{
    const QString folder = m_temporary->path();
    makeFile(folder + u"/b.zip"_s);
    makeFile(folder + u"/d.zip"_s);
    QWidget window;
    FileList files(&window);
    showRead(files, folder);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    clickRow(&files, 1);
    QCOMPARE(files.selectedFileName(), u"d.zip"_s);

    // The new file sorts to the top and pushes "d.zip" from row 1 to row 2. The selection has to
    // follow the name, as keeping the row would select "b.zip".
    makeFile(folder + u"/a.zip"_s);
    showRead(files, folder);

    QCOMPARE(files.fileNames(), (QStringList{u"a.zip"_s, u"b.zip"_s, u"d.zip"_s}));
    QCOMPARE(files.selectedFileName(), u"d.zip"_s);
    QCOMPARE(files.currentIndex().row(), 2);

    // When the selected file itself is gone, the selection is dropped and does not pass to a
    // neighbour.
    QVERIFY(QFile::remove(folder + u"/d.zip"_s));
    showRead(files, folder);

    QCOMPARE(files.fileNames(), (QStringList{u"a.zip"_s, u"b.zip"_s}));
    QCOMPARE(files.selectedFileName(), QString());
}

void FileListTest::listsANameThatIsNotValidUtf8()
{
    const QByteArray rawName = "bad\xff.zip";
    // The path is joined as bytes, since turning the raw name into text first could change the
    // very byte under test.
    makeFileNamed(QFile::encodeName(m_temporary->path()) + '/' + rawName);
    makeFile(m_temporary->filePath(u"good.zip"_s));
    QWidget window;
    FileList files(&window);
    QVERIFY(showRead(files, m_temporary->path()).succeeded());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The row shows the stray byte as U+FFFD; the name read from the list is the file's own,
    // byte for byte.
    QCOMPARE(rowTexts(&files), (QStringList{u"bad\uFFFD.zip"_s, u"good.zip"_s}));
    clickRow(&files, 0);
    QCOMPARE(files.selectedFileName(), (u"bad"_s + stray(0xFF) + u".zip"_s));
    // The selected name leads back to the file on disk, which the text of the row could not, as
    // U+FFFD does not tell which byte it stands for.
    QCOMPARE(encodeName(files.selectedFileName()), rawName);
}

void FileListTest::showsControlCharactersOnOneLine()
{
    // Two names differ only after the line feed, so their rows can be told apart only if the whole
    // name is shown on the line.
    for (const QByteArray name : {"a\nfirst.zip", "rom\nA.zip", "rom\nB.zip", "x\r.zip"})
        makeFileNamed(QFile::encodeName(m_temporary->path()) + '/' + name);
    QWidget window;
    FileList files(&window);
    files.resize(300, 400);
    QVERIFY(showRead(files, m_temporary->path()).succeeded());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(rowTexts(&files), (QStringList{u"a\u240Afirst.zip"_s, u"rom\u240AA.zip"_s,
                                            u"rom\u240AB.zip"_s, u"x\u240D.zip"_s}));
    // One line a row, although every row takes the height of the first.
    QVERIFY2(files.visualRect(files.model()->index(0, 0)).height() <
                 2 * files.fontMetrics().height(),
             "a row of two lines");
    // Clicking takes the first of the two similar rows, and the name it gives has the real line
    // feed, not the picture shown for it.
    clickRow(&files, 1);
    QCOMPARE(files.selectedFileName(), u"rom\nA.zip"_s);
}

void FileListTest::unreadableFolderLeavesTheListEmpty_data()
{
    addFaultRows(FaultRows::All);
}

void FileListTest::unreadableFolderLeavesTheListEmpty()
{
    QFETCH(Fault, fault);
    QFETCH(int, errorNumber);
    if (ranAsUnprivilegedUser(fault))
        return;
    makeFile(m_temporary->filePath(u"a.zip"_s));
    FaultyFolder faulty(fault, m_temporary->path());
    faulty.strike();
    QWidget window;
    FileList files(&window);
    // Fills the list from a good folder first, so that the empty list below is the work of the
    // failed reading.
    showRead(files, m_temporary->path());

    const FolderReading reading = showRead(files, faulty.path());

    // The list takes on the folder that failed and drops the old rows. A directory list does the
    // opposite and keeps the folder it was showing.
    QCOMPARE(files.folder(), faulty.path());
    QCOMPARE(files.fileNames(), QStringList());
    QCOMPARE(files.selectedFileName(), QString());
    // The failure holds the system's text for the error, decoded from the encoding of the locale.
    QCOMPARE(reading.failure, QString::fromLocal8Bit(std::strerror(errorNumber)));
}

QTEST_MAIN(FileListTest)
#include "tst_file_list.moc"
