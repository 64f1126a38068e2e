#include "browse/file_list.h"

#include "folder_fixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;
using namespace zendrix;
using namespace zendrix::test;

class FileListTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsOnTheCurrentFolder();
    void listsEveryVisibleFile_data();
    void listsEveryVisibleFile();
    void sortsAsAPersonExpects();
    void listsTensOfThousandsOfFilesInOrder();
    void selectedFileNameIsTheBareName();
    void noFileIsSelectedAfterAChangeOfFolder();
    void listsANameThatIsNotValidUtf8();
    void unreadableFolderLeavesTheListEmpty_data();
    void unreadableFolderLeavesTheListEmpty();

private:
    QString m_startFolder = QDir::currentPath();
    std::optional<TemporaryFolder> m_temporary;
};

void FileListTest::init()
{
    m_temporary.emplace();
    QVERIFY(m_temporary->isValid());
}

void FileListTest::cleanup()
{
    QDir::setCurrent(m_startFolder);
    m_temporary.reset();
}

void FileListTest::startsOnTheCurrentFolder()
{
    const QString folder = m_temporary->filePath(u"start"_s);
    makeFolder(folder);
    makeFile(folder + u"/b.zip"_s);
    makeFile(folder + u"/a.zip"_s);
    QVERIFY(QDir::setCurrent(folder));

    QWidget window;
    const FileList files(&window);

    QCOMPARE(files.folder(), QDir::currentPath());
    QCOMPARE(files.fileNames(), (QStringList{u"a.zip"_s, u"b.zip"_s}));
    QCOMPARE(files.selectedFileName(), QString());
    QVERIFY(!files.accessibleName().isEmpty());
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

    const QString folder = m_temporary->filePath(QString::fromUtf8(QTest::currentDataTag()));
    makeFolder(folder);
    makeFile(folder + u"/zzz-neighbour.zip"_s);
    makeEntry(entry, folder, name);

    QWidget window;
    FileList files(&window);
    QVERIFY(files.setFolder(folder));

    // Which names are listed matters here, not their order.
    QStringList expected =
        isFile ? QStringList{name, u"zzz-neighbour.zip"_s} : QStringList{u"zzz-neighbour.zip"_s};
    QStringList listed = files.fileNames();
    expected.sort();
    listed.sort();
    QCOMPARE(listed, expected);
}

void FileListTest::sortsAsAPersonExpects()
{
    const QStringList expected = {u"88games.zip"_s,  u"1942.zip"_s,    u"Galaga.zip"_s,
                                  u"galaxian.zip"_s, u"game2.zip"_s,   u"Game10.zip"_s,
                                  u"mame"_s,         u"mame.ini"_s,    u"mslug.zip"_s,
                                  u"mslug2.zip"_s,   u"mslug10.zip"_s, u"Zaxxon.zip"_s};
    for (const QString& name : expected)
        makeFile(m_temporary->filePath(name));

    QWidget window;
    FileList files(&window);
    files.setFolder(m_temporary->path());

    QCOMPARE(files.fileNames(), expected);
}

void FileListTest::listsTensOfThousandsOfFilesInOrder()
{
    // Numbered names written in shuffled order catch a list that is cut short or sorted as
    // plain text.
    constexpr int count = 20000;
    for (int i = 0; i < count; ++i)
        makeFile(m_temporary->filePath(u"game%1.zip"_s.arg((i * 7919) % count)));

    QWidget window;
    FileList files(&window);
    files.setFolder(m_temporary->path());

    const QStringList names = files.fileNames();
    QCOMPARE(names.size(), count);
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
    files.setFolder(m_temporary->path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(files.selectedFileName(), QString());
    clickRow(&files, 1);
    QCOMPARE(files.selectedFileName(), u"b.zip"_s);
    QTest::keyClick(&files, Qt::Key_Up);
    QCOMPARE(files.selectedFileName(), u"a.zip"_s);
}

void FileListTest::noFileIsSelectedAfterAChangeOfFolder()
{
    const QString first = m_temporary->filePath(u"first"_s);
    const QString second = m_temporary->filePath(u"second"_s);
    for (const QString& folder : {first, second}) {
        makeFolder(folder);
        makeFile(folder + u"/a.zip"_s);
        makeFile(folder + u"/b.zip"_s);
    }
    QWidget window;
    FileList files(&window);
    files.setFolder(first);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    for (const QString& folder : {second, second, first}) {
        clickRow(&files, 1);
        QCOMPARE(files.selectedFileName(), u"b.zip"_s);
        files.setFolder(folder);
        QCOMPARE(files.folder(), folder);
        QCOMPARE(files.selectedFileName(), QString());
        QVERIFY(!files.selectionModel()->hasSelection());
    }
}

void FileListTest::listsANameThatIsNotValidUtf8()
{
    const QByteArray rawName = "bad\xff.zip";
    makeFileNamed(QFile::encodeName(m_temporary->path()) + '/' + rawName);
    makeFile(m_temporary->filePath(u"good.zip"_s));
    QWidget window;
    FileList files(&window);
    QVERIFY(files.setFolder(m_temporary->path()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The stray byte comes out as U+FFFD, which encodes as EF BF BD (what a command line built
    // from the name gets), not back to the name on disk.
    const QString shown = u"bad\uFFFD.zip"_s;
    QCOMPARE(files.fileNames(), (QStringList{shown, u"good.zip"_s}));
    clickRow(&files, 0);
    QCOMPARE(files.selectedFileName(), shown);
    QCOMPARE(QFile::encodeName(files.selectedFileName()), QByteArray("bad\xEF\xBF\xBD.zip"));
}

void FileListTest::unreadableFolderLeavesTheListEmpty_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("errorNumber");

    QTest::newRow("vanished folder") << Fault::Vanished << ENOENT;
    QTest::newRow("unreadable folder") << Fault::Unreadable << EACCES;
    QTest::newRow("link to itself") << Fault::LinkToItself << ELOOP;
    QTest::newRow("path through a file") << Fault::ThroughAFile << ENOTDIR;
    QTest::newRow("path over PATH_MAX") << Fault::PathOverPathMax << ENAMETOOLONG;
}

void FileListTest::unreadableFolderLeavesTheListEmpty()
{
    QFETCH(Fault, fault);
    QFETCH(int, errorNumber);
    if (fault == Fault::Unreadable && runsAsRoot()) {
        runCurrentRowAsUnprivilegedUser();
        return;
    }
    makeFile(m_temporary->filePath(u"a.zip"_s));
    FaultyFolder faulty(fault, m_temporary->path());
    faulty.strike();
    QWidget window;
    FileList files(&window);
    files.setFolder(m_temporary->path());
    QSignalSpy failures(&files, &FileList::readFailed);

    QVERIFY(!files.setFolder(faulty.path()));

    QCOMPARE(files.folder(), faulty.path());
    QCOMPARE(files.fileNames(), QStringList());
    QCOMPARE(files.selectedFileName(), QString());
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures[0][0].toString(), faulty.path());
    QCOMPARE(failures[0][1].toString(), QString::fromLocal8Bit(std::strerror(errorNumber)));
}

QTEST_MAIN(FileListTest)
#include "tst_file_list.moc"
