// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/browser_group.h"
#include "browse/directory_list.h"
#include "browse/drive_list.h"
#include "browse/file_list.h"
#include "names/name_codec.h"

#include "folder_fixture.h"
#include "tests/support/held_reading.h"
#include "tests/support/settling.h"
#include "tests/support/stray_byte.h"
#include "tests/support/test_volumes.h"

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

using namespace Qt::StringLiterals;
using namespace zendrix;
using namespace zendrix::test;

namespace {

using zendrix::testing::stray;
using zendrix::testing::TestVolumes;
using zendrix::testing::waitUntilSettled;

// Messages are compared with the system's own text for the error, so the tests hold in whatever
// language it is given.
QString errorText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// Sets the sources and hands the list back, so that a constructor's initialiser can do it before a
// BrowserGroup gets the list.
DirectoryList* readingFrom(DirectoryList* folders, const ReadingSources& sources)
{
    folders->reader()->setSources(sources);
    return folders;
}

// One browser group as the main window builds it, with its messages recorded. Its drive list
// lists `volumes`, which a test may change.
struct Group
{
    // `left` places the group in the window, so that two groups do not overlap. Folders are read
    // with `readFolder` when given. Unless told not to, waits until the group shows the start.
    Group(QWidget* window, const QList<Volume>& volumes, StartFolder* start, int left = 0,
          const FolderSource& readFolder = {}, bool settling = true)
        : volumes(volumes), drives(new DriveList(window)),
          folders(readingFrom(new DirectoryList(window), this->volumes.sources(readFolder))),
          files(new FileList(window)),
          group(new BrowserGroup(drives, folders, files, start, window)),
          messages(group, &BrowserGroup::readFailed)
    {
        drives->setGeometry(left, 0, 400, 25);
        folders->setGeometry(left, 30, 200, 600);
        files->setGeometry(left + 200, 30, 200, 600);
        if (settling)
            settle();
    }

    // Everything of the group that a user could see change.
    QStringList state() const
    {
        // Tests reach into this list by position: 3 is the folder rows, 4 the highlight, 6 the
        // files and the last the selected file. A new entry in between would shift them.
        return {u"drive: "_s + drives->currentText(),
                u"drive root: "_s + drives->selectedDrive(),
                u"path: "_s + folders->path(),
                u"folder rows: "_s + rowTexts(folders).join(u'|'),
                u"highlighted folder: %1"_s.arg(folders->currentIndex().row()),
                u"file folder: "_s + files->folder(),
                u"files: "_s + files->fileNames().join(u'|'),
                u"selected file: "_s + files->selectedFileName()};
    }

    // Moves the selection to drive `index` with the arrow keys, one drive at a time, and waits
    // for the folders to be read.
    void pickDrive(int index)
    {
        // The sign gives the direction: from drive 0 to drive 1 is one Down, from 2 to 0 two Ups.
        // For the drive already selected no key is sent.
        const int steps = index - drives->currentIndex();
        for (int step = 0; step < std::abs(steps); ++step)
            QTest::keyClick(drives, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
        settle();
    }

    // Waits until the group has read and shown everything it was asked to.
    void settle() { QVERIFY(waitUntilSettled(*group)); }

    void openFolder(const QString& name)
    {
        // The folders on the path stand above the subfolders of the folder shown, so where a name
        // occurs twice the last one is the deepest.
        const int row = int(rowTexts(folders).lastIndexOf(name));
        // On failure this returns from openFolder() only. A caller that loops has to check for
        // itself whether the test has failed.
        QVERIFY2(row >= 0, qPrintable(name));
        doubleClickRow(folders, row);
        settle();
    }

    void selectFile(const QString& name)
    {
        // The row is looked up in the names the list holds, then clicked once, which selects the
        // file as a user would.
        const int row = int(files->fileNames().indexOf(name));
        QVERIFY2(row >= 0, qPrintable(name));
        clickRow(files, row);
    }

    // For a caller that noted the row beforehand and means exactly that one, whatever name it
    // bears.
    void openFolderRow(int row)
    {
        doubleClickRow(folders, row);
        settle();
    }

    // Members are initialised in this order: `folders` takes its sources from `volumes`, `group`
    // takes the three lists, and `messages` listens to `group`. Moving one of them up would use
    // another before it is made.
    TestVolumes volumes;
    DriveList* drives;
    DirectoryList* folders;
    FileList* files;
    BrowserGroup* group;
    // One entry for each readFailed signal, holding its arguments, so messages[0][0] is the text
    // of the first message.
    QSignalSpy messages;
};

QStringList rootsListed(const DriveList* drives)
{
    QStringList roots;
    // Each row keeps its drive's root as item data, apart from the text it shows.
    for (int i = 0; i < drives->count(); ++i)
        roots.append(drives->itemData(i).toString());
    return roots;
}

} // namespace

class BrowserGroupTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void bothGroupsStartOnTheCurrentFolder();
    void bothGroupsStartFromOneReading();
    void theFirstGroupsReaderReadsTheStartForBoth();
    void anUnreadableStartShowsTheNearestReadableFolder_data();
    void anUnreadableStartShowsTheNearestReadableFolder();
    void machineDrivesStartOnTheCurrentVolume();
    void droppingDownRereadsTheDrives();
    void keysAndWheelReadTheDrivesFirst_data();
    void keysAndWheelReadTheDrivesFirst();
    void aDriveGoneWhileTheListIsOpenCannotBeChosen();
    void theDriveListFollowsTheFolder();
    void aDriveChangeMovesFoldersAndFiles_data();
    void aDriveChangeMovesFoldersAndFiles();
    void pickingTheSameDriveAgainReadsItAgain();
    void openingAFolderListsItsFilesHighlightingDoesNot();
    void theFileListShowsWhatTheFolderListRead();
    void theShownFolderIsFollowed_data();
    void theShownFolderIsFollowed();
    void theSelectedFileGoneLeavesNoneSelected();
    void aBurstOfChangesIsReadOnce();
    void aWatchTellsWhatTheListsShow_data();
    void aWatchTellsWhatTheListsShow();
    void aFollowedFolderThatVanishesIsToldOnce();
    void theFirstChangeIsFollowedAtOnce();
    void openingTheShownFolderReadsItAgain();
    void opensAFolderWhoseNameIsNotValidUtf8();
    void theGroupsStayIndependent_data();
    void theGroupsStayIndependent();
    void whileAFolderIsReadAndOnceItIs_data();
    void whileAFolderIsReadAndOnceItIs();
    void aVanishedFolderIsToldOnceAndGoes_data();
    void aVanishedFolderIsToldOnceAndGoes();
    void unreadableDriveLeavesTheGroupAsItWas_data();
    void unreadableDriveLeavesTheGroupAsItWas();
    void unreadableFolderLeavesTheGroupAsItWas_data();
    void unreadableFolderLeavesTheGroupAsItWas();
    void messagesShowNamesOnOneLine();
    void openingALinkToItsOwnFolderEndsInAMessage();

private:
    // Two drives (folders standing in for them) and a window with both groups on them.
    void makeDrivesAndWindow();
    // The process's current folder, read as a window's groups start on it (by the reader of the
    // first group made on it), the volumes listed along; it lives until the test ends.
    StartFolder* startHere();

    // Taken when the test object is made, before a test has moved the process elsewhere, and
    // restored after each row.
    QString m_startFolder = QDir::currentPath();
    // Emptied and made anew around each row, so no row sees another's files.
    std::optional<TemporaryFolder> m_temporary;
    QString m_driveA;
    QString m_driveB;
    // The groups get plain pointers to these, so they are cleared only after the groups and the
    // window have gone.
    std::vector<std::unique_ptr<StartFolder>> m_starts;
    // Parent, and so owner, of the lists and browser groups that the two Group objects below point
    // to.
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<Group> m_emulator;
    std::unique_ptr<Group> m_roms;
};

void BrowserGroupTest::init()
{
    m_temporary.emplace();
    QVERIFY(m_temporary->isValid());
    // Only the paths are set here. A test that needs the drives as folders makes them itself.
    m_driveA = m_temporary->filePath(u"driveA"_s);
    m_driveB = m_temporary->filePath(u"driveB"_s);
}

void BrowserGroupTest::cleanup()
{
    // The order matters. The Group objects refer to widgets the window owns and go first, the
    // window goes next, and then the start folders that its groups were given. The process leaves
    // the temporary folder before that is removed.
    m_roms.reset();
    m_emulator.reset();
    m_window.reset();
    m_starts.clear();
    QDir::setCurrent(m_startFolder);
    m_temporary.reset();
}

void BrowserGroupTest::makeDrivesAndWindow()
{
    makeFolder(m_driveA + u"/mame/roms"_s);
    makeFile(m_driveA + u"/mame/mame"_s);
    makeFile(m_driveA + u"/mame/mame.ini"_s);
    makeFile(m_driveA + u"/mame/roms/pacman.zip"_s);
    makeFolder(m_driveB + u"/arcade"_s);
    makeFile(m_driveB + u"/galaga.zip"_s);
    makeFile(m_driveB + u"/1942.zip"_s);
    QVERIFY(QDir::setCurrent(m_driveA + u"/mame"_s));

    const QList<Volume> volumes = {{m_driveA, u"drive A"_s}, {m_driveB, u"drive B"_s}};
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 700);
    StartFolder* start = startHere();
    m_emulator = std::make_unique<Group>(m_window.get(), volumes, start);
    m_roms = std::make_unique<Group>(m_window.get(), volumes, start, 450);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

StartFolder* BrowserGroupTest::startHere()
{
    m_starts.push_back(std::make_unique<StartFolder>());
    return m_starts.back().get();
}

void BrowserGroupTest::bothGroupsStartOnTheCurrentFolder()
{
    makeDrivesAndWindow();
    const QString current = QDir::currentPath();

    for (const Group* group : {m_emulator.get(), m_roms.get()}) {
        QCOMPARE(group->drives->selectedDrive(), m_driveA);
        QCOMPARE(group->folders->path(), current);
        // Subfolders come after the folders on the path, and roms is the only one in mame.
        QCOMPARE(rowTexts(group->folders).last(), u"roms"_s);
        QCOMPARE(group->files->folder(), current);
        QCOMPARE(group->files->fileNames(), (QStringList{u"mame"_s, u"mame.ini"_s}));
        QCOMPARE(group->files->selectedFileName(), QString());
        QCOMPARE(group->messages.size(), 0);
    }
}

void BrowserGroupTest::bothGroupsStartFromOneReading()
{
    makeFolder(m_driveA);
    makeFile(m_driveA + u"/early.zip"_s);
    QVERIFY(QDir::setCurrent(m_driveA));
    StartFolder* start = startHere();
    QWidget window;
    const Group emulator(&window, {{m_driveA, u"drive A"_s}}, start);
    QVERIFY(start->isRead());
    makeFile(m_driveA + u"/late.zip"_s);
    makeFolder(m_driveA + u"/late"_s);

    // Both groups show the one reading, and follow the folder from before it was read: what
    // came after the reading shows in both, though it came before the second group was made.
    const Group roms(&window, {{m_driveA, u"drive A"_s}}, start, 450);

    for (const Group* group : {&emulator, &roms}) {
        QTRY_COMPARE_WITH_TIMEOUT(group->files->fileNames(),
                                  (QStringList{u"early.zip"_s, u"late.zip"_s}),
                                  zendrix::testing::deadlineMs);
        QTRY_COMPARE_WITH_TIMEOUT(rowTexts(group->folders).last(), u"late"_s,
                                  zendrix::testing::deadlineMs);
    }
}

// The start is read by the first group's reader, with its sources, once for both groups: held
// there, it holds both; an open in that group meanwhile is shown in it and stops nothing, and
// the other group shows the start once it is let go.
void BrowserGroupTest::theFirstGroupsReaderReadsTheStartForBoth()
{
    makeFolder(m_driveA + u"/mame"_s);
    makeFile(m_driveA + u"/mame/mame.ini"_s);
    makeFolder(m_driveB);
    makeFile(m_driveB + u"/galaga.zip"_s);
    QVERIFY(QDir::setCurrent(m_driveA + u"/mame"_s));
    const QList<Volume> volumes = {{m_driveA, u"drive A"_s}, {m_driveB, u"drive B"_s}};
    zendrix::testing::HeldReading held(m_driveA + u"/mame"_s);
    QWidget window;
    window.resize(900, 700);
    StartFolder* start = startHere();
    Group emulator(&window, volumes, start, 0, held.reader(), false);
    Group roms(&window, volumes, start, 450, {}, false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A start read with other sources is not held, and the groups soon show it.
    QVERIFY(QTest::qWaitFor([&] { return held.started() > 0 || roms.group->isSettled(); },
                            zendrix::testing::deadlineMs));
    QCOMPARE(held.started(), 1);
    for (const Group* group : {&emulator, &roms}) {
        QVERIFY(!group->group->isSettled());
        QCOMPARE(group->folders->path(), QString());
        QCOMPARE(group->files->fileNames(), QStringList());
    }

    emulator.folders->setPath(m_driveB);
    QVERIFY(QTest::qWaitFor([&] { return !emulator.folders->isReading(); },
                            zendrix::testing::deadlineMs));
    QCOMPARE(emulator.folders->path(), m_driveB);
    QCOMPARE(emulator.files->fileNames(), QStringList{u"galaga.zip"_s});
    QCOMPARE(roms.folders->path(), QString());
    held.release();
    QVERIFY(held.waitUntilReturned());
    QCOMPARE(held.stoppedOnRelease(), 0);
    emulator.settle();
    roms.settle();

    QCOMPARE(held.started(), 1);
    QCOMPARE(roms.drives->selectedDrive(), m_driveA);
    QCOMPARE(roms.folders->path(), m_driveA + u"/mame"_s);
    QCOMPARE(roms.files->fileNames(), QStringList{u"mame.ini"_s});
    QCOMPARE(emulator.drives->selectedDrive(), m_driveB);
    QCOMPARE(emulator.folders->path(), m_driveB);
    QCOMPARE(emulator.files->fileNames(), QStringList{u"galaga.zip"_s});
    for (const Group* group : {&emulator, &roms})
        QCOMPARE(group->messages.size(), 0);

    // Both groups have taken the start: it keeps nothing, and once the group that shows it opens
    // another folder, nothing keeps its reading (the reader's thread lets go of its delivery a
    // moment after it has run).
    const ShownFolder left = start->take();
    QCOMPARE(left.path, QString());
    QVERIFY(left.watches.isEmpty());
    const std::weak_ptr<const FolderContents> startRead = roms.folders->shown().reading.contents;
    roms.folders->setPath(m_driveB);
    roms.settle();
    QCOMPARE(roms.folders->path(), m_driveB);
    QVERIFY(QTest::qWaitFor([&] { return startRead.expired(); }, zendrix::testing::deadlineMs));
}

// A file or folder added, removed or renamed in the folder shown, by another program, shows in
// both groups that show it, each keeping its selection and its place.
void BrowserGroupTest::theShownFolderIsFollowed_data()
{
    QTest::addColumn<QString>("before"); // empty: the entry is made
    QTest::addColumn<QString>("after");  // empty: the entry is removed
    QTest::addColumn<bool>("folder");

    QTest::addRow("a file added") << QString() << u"\u0644\u0639\u0628\u0629.zip"_s << false;
    QTest::addRow("a file removed") << u"filler 07.zip"_s << QString() << false;
    // The accent is a character of its own after the e. The row is found only if the list keeps
    // the two apart, as they are in the file's name.
    QTest::addRow("a file renamed") << u"mame.ini"_s << u"me\u0301me.ini"_s << false;
    QTest::addRow("a folder added") << QString() << u"ne\u0301o"_s << true;
    QTest::addRow("a folder removed") << u"roms"_s << QString() << true;
    QTest::addRow("a folder renamed") << u"roms"_s << u"\u0623\u0644\u0639\u0627\u0628"_s << true;
}

void BrowserGroupTest::theShownFolderIsFollowed()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, folder);
    // No row touches this folder, so it can carry the highlight that has to survive the change.
    makeFolder(m_driveA + u"/mame/stable"_s);
    // Makes filler 00.zip to filler 59.zip, enough rows for the list to scroll. They are there
    // before the groups first read the folder.
    for (int filler = 0; filler < 60; ++filler)
        makeFile(m_driveA + u"/mame/filler %1.zip"_s.arg(filler, 2, 10, QChar(u'0')));
    makeDrivesAndWindow();
    m_emulator->selectFile(u"mame"_s);
    // The two groups get different selections, and only the second is scrolled, so a place carried
    // over from one to the other would show.
    clickRow(m_emulator->folders, int(rowTexts(m_emulator->folders).indexOf(u"stable"_s)));
    m_roms->selectFile(u"filler 40.zip"_s);
    m_roms->files->verticalScrollBar()->setValue(10);
    QDir shown(m_driveA + u"/mame"_s);

    // An empty `before` means the entry is made, an empty `after` that it is removed; with both
    // given it is renamed. The change goes past the groups, as another program's would.
    if (before.isEmpty() && folder)
        QVERIFY(shown.mkdir(after));
    else if (before.isEmpty())
        makeFile(shown.filePath(after));
    else if (after.isEmpty() && folder)
        QVERIFY(QDir(shown.filePath(before)).removeRecursively());
    else if (after.isEmpty())
        QVERIFY(shown.remove(before));
    else
        QVERIFY(shown.rename(before, after));

    for (Group* group : {m_emulator.get(), m_roms.get()}) {
        const auto listed = [group, folder] {
            return folder ? rowTexts(group->folders) : group->files->fileNames();
        };
        // A rename passes through both waits: the new name has to come and the old one has to go.
        if (!after.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(listed().contains(after), zendrix::testing::deadlineMs);
        if (!before.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(!listed().contains(before), zendrix::testing::deadlineMs);
        // Lets any reading still under way end first, so that a late message or a moved selection
        // would be seen below.
        group->settle();
        QCOMPARE(group->folders->path(), shown.path());
        QCOMPARE(group->messages.size(), 0);
    }
    QCOMPARE(m_emulator->files->selectedFileName(), u"mame"_s);
    QCOMPARE(m_roms->files->selectedFileName(), u"filler 40.zip"_s);
    QCOMPARE(m_roms->files->verticalScrollBar()->value(), 10);
    // The highlight is checked by its path and not by its row number, which shifts when a folder
    // sorted before it comes or goes.
    QCOMPARE(m_emulator->folders->currentIndex().data(DirectoryList::PathRole).toString(),
             shown.filePath(u"stable"_s));
}

// What a watch tells: whatever changes what the lists show, and nothing for dot-files alone.
void BrowserGroupTest::aWatchTellsWhatTheListsShow_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("told");
    QTest::addRow("nothing") << u"nothing"_s << false;
    QTest::addRow("a dot-file made and removed") << u"dot-file"_s << false;
    QTest::addRow("a file made") << u"file"_s << true;
    QTest::addRow("a dot-file renamed to a name shown") << u"dot-file shown"_s << true;
    QTest::addRow("a folder made") << u"folder"_s << true;
    QTest::addRow("the folder removed") << u"removed"_s << true;
}

void BrowserGroupTest::aWatchTellsWhatTheListsShow()
{
    QFETCH(QString, change);
    QFETCH(bool, told);
    const QString folder = m_temporary->filePath(u"watched"_s);
    makeFolder(folder);
    const FolderWatching watching = watchFolder(folder, 0);
    QVERIFY(watching.watch);
    // Nothing has touched the folder yet, so the watch must start with no change to tell.
    QVERIFY(!watching.changedSinceRead);

    // The system queues what changed as the change is made.
    if (change == u"dot-file") {
        makeFile(folder + u"/.part"_s);
        QVERIFY(QFile::remove(folder + u"/.part"_s));
    } else if (change == u"file") {
        makeFile(folder + u"/pacman.zip"_s);
    } else if (change == u"dot-file shown") {
        makeFile(folder + u"/.pacman.zip.part"_s);
        // Takes what the hidden file alone caused, which must count as nothing. What is told
        // further down can then come only from the rename.
        QVERIFY(watching.watch->takeChanges() == false);
        QVERIFY(QFile::rename(folder + u"/.pacman.zip.part"_s, folder + u"/pacman.zip"_s));
    } else if (change == u"folder") {
        makeFolder(folder + u"/roms"_s);
    } else if (change == u"removed") {
        QVERIFY(QDir(folder).removeRecursively());
    }
    // The row "nothing" matches none of the branches above and arrives here with the folder
    // untouched.
    QCOMPARE(watching.watch->takeChanges(), told);
    QCOMPARE(watching.watch->takeChanges(), false); // taken
}

// The selected file gone, no file is selected, as in a folder newly opened.
void BrowserGroupTest::theSelectedFileGoneLeavesNoneSelected()
{
    makeDrivesAndWindow();
    m_emulator->selectFile(u"mame.ini"_s);
    // Made after the click, so the click's own signal is not counted.
    QSignalSpy selections(m_emulator->files, &FileList::selectedFileChanged);
    QVERIFY(QFile::remove(m_driveA + u"/mame/mame.ini"_s));

    QTRY_COMPARE_WITH_TIMEOUT(m_emulator->files->fileNames(), QStringList{u"mame"_s},
                              zendrix::testing::deadlineMs);
    // The selection must not slip to mame, the file that is left.
    QCOMPARE(m_emulator->files->selectedFileName(), QString());
    // At least one signal is asked for; the exact number is left open.
    QVERIFY(selections.size() >= 1);
}

// A burst of changes is read once, after it.
void BrowserGroupTest::aBurstOfChangesIsReadOnce()
{
    makeFolder(m_driveA);
    QVERIFY(QDir::setCurrent(m_driveA));
    auto reads = std::make_shared<std::atomic<int>>(0);
    const FolderSource counting = [reads](const QString& path, const Cancellation& cancellation) {
        ++*reads;
        return readFolder(path, cancellation);
    };
    QWidget window;
    StartFolder* start = startHere();
    Group group(&window, {{m_driveA, u"drive A"_s}}, start, 0, counting);
    // The start, read by the group's own reader.
    QCOMPARE(reads->load(), 1);

    QStringList made;
    for (int file = 0; file < 200; ++file) {
        made.append(u"download %1.zip"_s.arg(file, 3, 10, QChar(u'0')));
        makeFile(m_driveA + u'/' + made.back());
    }
    QTRY_COMPARE_WITH_TIMEOUT(group.files->fileNames(), made, zendrix::testing::deadlineMs);
    group.settle();
    QCOMPARE(reads->load(), 2);
}

// The folder shown removed is told as an open of it is told, once; its row and files go, and the
// group shows the nearest folder above it that is there.
void BrowserGroupTest::theFirstChangeIsFollowedAtOnce()
{
    makeDrivesAndWindow();
    // The interval spaces the re-readings that follow a first one; the first waits for nothing.
    ReadingSources sources = m_roms->volumes.sources();
    sources.followInterval = std::chrono::hours(1);
    m_roms->folders->reader()->setSources(sources);
    m_roms->folders->setPath(m_driveB);
    m_roms->settle();
    QCOMPARE(m_roms->files->fileNames(), (QStringList{u"1942.zip"_s, u"galaga.zip"_s}));

    makeFile(m_driveB + u"/\u0644\u0639\u0628\u0629.zip"_s);
    // Far below the interval, and far above what a re-reading takes on a busy machine (qWaitFor
    // rather than QTRY_, which waits three times as long before it fails).
    QVERIFY(QTest::qWaitFor(
        [this] { return m_roms->files->fileNames().contains(u"\u0644\u0639\u0628\u0629.zip"_s); },
        20'000));
}

// The folder shown removed is told as an open of it is told, once; its row and files go, and the
// group shows the nearest folder above it that is there.
void BrowserGroupTest::aFollowedFolderThatVanishesIsToldOnce()
{
    makeDrivesAndWindow();
    Group& group = *m_roms;
    // From here on the two groups differ: this one shows roms, the other still shows mame, where
    // roms is a row.
    group.openFolder(u"roms"_s);
    QCOMPARE(group.files->fileNames(), QStringList{u"pacman.zip"_s});

    QVERIFY(QDir(m_driveA + u"/mame/roms"_s).removeRecursively());

    QTRY_COMPARE_WITH_TIMEOUT(group.folders->path(), m_driveA + u"/mame"_s,
                              zendrix::testing::deadlineMs);
    // The message is counted only when the group is at rest, so that a second one could not come
    // after the check.
    group.settle();
    QCOMPARE(group.messages.size(), 1);
    QCOMPARE(group.messages[0][0].toString(),
             u"The folder %1/mame/roms cannot be opened: %2."_s.arg(m_driveA, errorText(ENOENT)));
    QVERIFY(!rowTexts(group.folders).contains(u"roms"_s));
    QCOMPARE(group.files->folder(), m_driveA + u"/mame"_s);
    QCOMPARE(group.files->fileNames(), (QStringList{u"mame"_s, u"mame.ini"_s}));
    // The other group showed its parent all along: it lost a row and told nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!rowTexts(m_emulator->folders).contains(u"roms"_s),
                             zendrix::testing::deadlineMs);
    m_emulator->settle();
    // To the other group, losing a subfolder is an ordinary change of the folder it shows and no
    // failed reading.
    QCOMPARE(m_emulator->messages.size(), 0);
}

void BrowserGroupTest::anUnreadableStartShowsTheNearestReadableFolder_data()
{
    addFaultRows(FaultRows::OfAnExistingFolder);
}

void BrowserGroupTest::anUnreadableStartShowsTheNearestReadableFolder()
{
    QFETCH(Fault, fault);
    if (ranAsUnprivilegedUser(fault))
        return;
    makeFolder(m_driveA + u"/roms"_s);
    makeFile(m_driveA + u"/roms/pacman.zip"_s);
    makeFile(m_driveA + u"/mame"_s);
    FaultyFolder faulty(fault, m_driveA);
    QVERIFY(QDir::setCurrent(faulty.path()));
    faulty.strike();
    QWidget window;
    window.resize(900, 700);

    StartFolder* start = startHere();
    Group emulator(&window, {{m_driveA, u"drive A"_s}}, start);
    Group roms(&window, {{m_driveA, u"drive A"_s}}, start, 450);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    for (Group* group : {&emulator, &roms}) {
        QCOMPARE(group->folders->path(), m_driveA);
        QCOMPARE(group->files->folder(), m_driveA);
        QVERIFY(group->files->fileNames().contains(u"mame"_s));
        QCOMPARE(group->drives->selectedDrive(), m_driveA);
        QCOMPARE(group->messages.size(), 0);
        // And the group browses on as usual.
        group->openFolder(u"roms"_s);
        QCOMPARE(group->folders->path(), m_driveA + u"/roms"_s);
        QCOMPARE(group->files->fileNames(), QStringList{u"pacman.zip"_s});
        QCOMPARE(group->messages.size(), 0);
    }
}

void BrowserGroupTest::machineDrivesStartOnTheCurrentVolume()
{
    QWidget window;
    auto* drives = new DriveList(&window);
    StartFolder start;
    auto* group = new BrowserGroup(drives, new DirectoryList(&window), new FileList(&window),
                                   &start, &window);
    QVERIFY(waitUntilSettled(*group));

    QList<Volume> listed;
    for (const QString& root : rootsListed(drives))
        listed.append({root, QString()});
    QVERIFY(!listed.isEmpty());
    QCOMPARE(listed.front().root, u"/"_s);
    for (const Volume& volume : std::as_const(listed)) {
        QVERIFY2(!volume.root.startsWith(u"/proc"_s) && !volume.root.startsWith(u"/sys"_s),
                 qPrintable(volume.root));
    }
    const qsizetype holder = volumeHolding(listed, QDir::currentPath());
    QVERIFY(holder >= 0);
    QCOMPARE(drives->selectedDrive(), listed[holder].root);
}

void BrowserGroupTest::droppingDownRereadsTheDrives()
{
    makeFolder(m_driveA);
    QVERIFY(QDir::setCurrent(m_driveA));
    const QList<Volume> volumes = {{m_driveA, u"drive A"_s}, {m_driveB, u"drive B"_s}};
    QWidget window;
    Group group(&window, volumes, startHere());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy changes(group.drives, &DriveList::changed);
    QCOMPARE(group.drives->selectedDrive(), m_driveA);

    // A stick comes, and the drive shown goes away while the folder list is still on it.
    const QString stick = m_temporary->filePath(u"stick"_s);
    group.volumes = {{m_driveB, u"drive B"_s}, {stick, u"stick"_s}};
    group.drives->showPopup();
    group.settle();
    group.drives->hidePopup();

    QCOMPARE(rootsListed(group.drives), (QStringList{m_driveB, stick, m_driveA}));
    QCOMPARE(group.drives->selectedDrive(), m_driveA);
    QCOMPARE(group.drives->currentText(), displayText({m_driveA, u"drive A"_s}));
    QCOMPARE(changes.size(), 0);
}

void BrowserGroupTest::keysAndWheelReadTheDrivesFirst_data()
{
    QTest::addColumn<bool>("byWheel"); // or by the arrow key

    QTest::newRow("arrow key") << false;
    QTest::newRow("mouse wheel") << true;
}

void BrowserGroupTest::keysAndWheelReadTheDrivesFirst()
{
    QFETCH(bool, byWheel);
    makeDrivesAndWindow();
    Group& group = *m_roms;
    // Drive B goes and a stick comes, after the list was last read.
    const QString stick = m_temporary->filePath(u"stick"_s);
    makeFolder(stick);
    makeFile(stick + u"/sonic.zip"_s);
    group.volumes = {{m_driveA, u"drive A"_s}, {stick, u"stick"_s}};

    if (byWheel) {
        // A turn of -120 is one notch of a usual wheel towards the user, and so one step down,
        // just as the arrow key in the other case.
        QWheelEvent down(QPointF(10, 10), group.drives->mapToGlobal(QPointF(10, 10)), QPoint(),
                         QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(group.drives, &down);
    } else {
        QTest::keyClick(group.drives, Qt::Key_Down);
    }
    group.settle();

    // The step goes from row 0 to row 1. That row was drive B when the list was last read and is
    // the stick now, so landing on the stick shows that the drives were read before the step was
    // taken.
    QCOMPARE(rootsListed(group.drives), (QStringList{m_driveA, stick}));
    QCOMPARE(group.drives->selectedDrive(), stick);
    QCOMPARE(group.folders->path(), stick);
    QCOMPARE(group.files->fileNames(), QStringList{u"sonic.zip"_s});
    QCOMPARE(group.messages.size(), 0);
}

void BrowserGroupTest::aDriveGoneWhileTheListIsOpenCannotBeChosen()
{
    makeDrivesAndWindow();
    Group& group = *m_roms;
    const QStringList before = group.state();
    group.drives->showPopup();
    // Drive B is unmounted while the list is open; its mount point stays as an empty folder.
    group.volumes = {{m_driveA, u"drive A"_s}};

    // Row 1 is still drive B in the open list.
    group.drives->setCurrentIndex(1);
    group.drives->hidePopup();
    group.settle();

    // The choice is undone entirely: drive, folders, files and selection are those from before the
    // list was opened.
    QCOMPARE(group.state(), before);
    QCOMPARE(rootsListed(group.drives), QStringList{m_driveA});
    QCOMPARE(group.messages.size(), 1);
    const QString message = group.messages[0][0].toString();
    // The mount point can still be read as a folder, so reading it would give no error. ENODEV
    // shows that the drive was checked against the volumes.
    QVERIFY2(message.contains(m_driveB) && message.contains(errorText(ENODEV)),
             qPrintable(message));
}

void BrowserGroupTest::theDriveListFollowsTheFolder()
{
    makeDrivesAndWindow();
    Group& group = *m_emulator;
    const QString inner = m_driveA + u"/mame/roms"_s;
    // A volume mounted on roms, which the list did not know of when it was last read.
    group.volumes.append({inner, u"inner"_s});

    group.openFolder(u"roms"_s);
    // Both drive A and the inner volume hold this path. The one whose root reaches deepest is
    // selected.
    QCOMPARE(group.drives->selectedDrive(), inner);
    QCOMPARE(group.drives->currentText(), displayText({inner, u"inner"_s}));

    // mame is now a row above roms, so this goes back up, out of the inner volume.
    group.openFolder(u"mame"_s);
    QCOMPARE(group.drives->selectedDrive(), m_driveA);

    // Opened through a link, the folder is where its path says.
    makeLink(m_driveB, m_driveA + u"/mame/to-b"_s);
    // Opening the folder already shown reads it again, which brings the new link into the rows
    // before it is opened.
    group.openFolder(u"mame"_s);
    group.openFolder(u"to-b"_s);
    // The files come from drive B, but the path still runs through drive A's mame/to-b, and the
    // path decides.
    QCOMPARE(group.drives->selectedDrive(), m_driveA);
    QCOMPARE(group.messages.size(), 0);
}

void BrowserGroupTest::aDriveChangeMovesFoldersAndFiles_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("picked with the keyboard") << u"keyboard"_s;
    QTest::newRow("picked in the open list") << u"open list"_s;
    QTest::newRow("set by the program") << u"program"_s;
}

void BrowserGroupTest::aDriveChangeMovesFoldersAndFiles()
{
    QFETCH(QString, how);
    makeDrivesAndWindow();
    Group& group = *m_roms;
    group.selectFile(u"mame.ini"_s);
    QSignalSpy changes(group.drives, &DriveList::changed);
    // Runs after the group's own handler of the folder list's change, raised once the drive's
    // folder is read: by then the file list must already have followed.
    QString filesFolderAfterPathChange;
    // Slots run in the order they were connected, and the group connected its own when it was
    // built.
    connect(group.folders, &DirectoryList::changed, group.folders,
            [&] { filesFolderAfterPathChange = group.files->folder(); });

    if (how == u"keyboard"_s) {
        group.pickDrive(1);
    } else if (how == u"open list"_s) {
        group.drives->showPopup();
        // The drives are read again when the list opens. The row is picked only when that has
        // ended.
        group.settle();
        QAbstractItemView* popup = group.drives->view();
        // This only moves the highlight within the open list; the Return key makes the choice.
        popup->setCurrentIndex(popup->model()->index(1, 0));
        QTest::keyClick(popup, Qt::Key_Return);
    } else {
        group.drives->setCurrentIndex(1);
    }
    group.settle();

    // One pick, one change.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(group.drives->selectedDrive(), m_driveB);
    QCOMPARE(group.folders->path(), m_driveB);
    // The rows before these are the folders that lead to the temporary folder, which differ
    // between machines, so only the last two are compared.
    QCOMPARE(rowTexts(group.folders).mid(rowTexts(group.folders).size() - 2),
             (QStringList{u"driveB"_s, u"arcade"_s}));
    QCOMPARE(group.files->folder(), m_driveB);
    QCOMPARE(filesFolderAfterPathChange, m_driveB);
    QCOMPARE(group.files->fileNames(), (QStringList{u"1942.zip"_s, u"galaga.zip"_s}));
    QCOMPARE(group.files->selectedFileName(), QString());
    QCOMPARE(group.messages.size(), 0);
}

void BrowserGroupTest::pickingTheSameDriveAgainReadsItAgain()
{
    makeDrivesAndWindow();
    Group& group = *m_roms;
    group.pickDrive(1);
    group.selectFile(u"galaga.zip"_s);
    makeFile(m_driveB + u"/zaxxon.zip"_s);
    makeFolder(m_driveB + u"/new"_s);
    // Made after the first pick, so that only the second one counts.
    QSignalSpy changes(group.drives, &DriveList::changed);

    // Picked in the open list, as a click on it does.
    group.drives->showPopup();
    QAbstractItemView* popup = group.drives->view();
    popup->setCurrentIndex(popup->model()->index(1, 0));
    QTest::keyClick(popup, Qt::Key_Return);
    group.settle();

    // The index does not change, yet the pick must count as a change, or the drive would not be
    // read again.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(group.folders->path(), m_driveB);
    QCOMPARE(rowTexts(group.folders).mid(rowTexts(group.folders).size() - 2),
             (QStringList{u"arcade"_s, u"new"_s}));
    QCOMPARE(group.files->fileNames(),
             (QStringList{u"1942.zip"_s, u"galaga.zip"_s, u"zaxxon.zip"_s}));
    // The folder is the same one and the file is still in it, so the selection stays, unlike on a
    // move to another drive.
    QCOMPARE(group.files->selectedFileName(), u"galaga.zip"_s);
    QCOMPARE(group.messages.size(), 0);
}

void BrowserGroupTest::openingAFolderListsItsFilesHighlightingDoesNot()
{
    makeDrivesAndWindow();
    Group& group = *m_emulator;
    const QString path = group.folders->path();
    const int romsRow = int(rowTexts(group.folders).lastIndexOf(u"roms"_s));

    // Clicks and arrow keys move the highlight only. The folder's path and its files must stay
    // until a row is opened.
    clickRow(group.folders, romsRow);
    QTest::keyClick(group.folders, Qt::Key_Up);
    clickRow(group.folders, romsRow);

    QCOMPARE(group.folders->path(), path);
    QCOMPARE(group.files->fileNames(), (QStringList{u"mame"_s, u"mame.ini"_s}));

    group.openFolder(u"roms"_s);

    QCOMPARE(group.folders->path(), m_driveA + u"/mame/roms"_s);
    QCOMPARE(group.files->folder(), m_driveA + u"/mame/roms"_s);
    QCOMPARE(group.files->fileNames(), QStringList{u"pacman.zip"_s});
    QCOMPARE(group.messages.size(), 0);
}

void BrowserGroupTest::theFileListShowsWhatTheFolderListRead()
{
    makeDrivesAndWindow();
    QWidget window;
    auto* drives = new DriveList(&window);
    auto* folders = new DirectoryList(&window);
    auto* files = new FileList(&window);
    // Runs between the folder list's reading and the file list following it.
    int readings = 0;
    connect(folders, &DirectoryList::changed, folders,
            [&] { makeFile(folders->path() + u"/late%1.zip"_s.arg(++readings)); });
    QVERIFY(waitUntilSettled(*new BrowserGroup(drives, folders, files, startHere(), &window)));

    QVERIFY(openPath(*folders, m_driveA + u"/mame/roms"_s));
    QCOMPARE(files->fileNames(), QStringList{u"pacman.zip"_s});

    // Read again, the folder has the file made after the first reading.
    QVERIFY(openPath(*folders, m_driveA + u"/mame/roms"_s));
    QCOMPARE(files->fileNames(), (QStringList{u"late1.zip"_s, u"pacman.zip"_s}));
}

void BrowserGroupTest::openingTheShownFolderReadsItAgain()
{
    makeDrivesAndWindow();
    Group& group = *m_emulator;
    group.selectFile(u"mame.ini"_s);
    makeFile(m_driveA + u"/mame/hiscore.dat"_s);
    makeFolder(m_driveA + u"/mame/cfg"_s);
    // Taken before the opening. The row of the folder shown stays where it is, and its subfolders
    // are the rows right after it.
    const int shownRow = int(rowTexts(group.folders).lastIndexOf(u"mame"_s));

    group.openFolderRow(shownRow);

    QCOMPARE(group.folders->path(), m_driveA + u"/mame"_s);
    QCOMPARE(rowTexts(group.folders).mid(shownRow + 1), (QStringList{u"cfg"_s, u"roms"_s}));
    QCOMPARE(group.files->fileNames(), (QStringList{u"hiscore.dat"_s, u"mame"_s, u"mame.ini"_s}));
    // Reading the same folder again keeps a selection whose file is still there.
    QCOMPARE(group.files->selectedFileName(), u"mame.ini"_s);
    QCOMPARE(group.messages.size(), 0);
}

void BrowserGroupTest::opensAFolderWhoseNameIsNotValidUtf8()
{
    makeDrivesAndWindow();
    Group& group = *m_roms;
    // The byte 0xFF does not occur in valid UTF-8, so this name cannot be made from ordinary text
    // and is built from bytes.
    const QByteArray folder = encodeName(m_driveA) + "/mame/d\xffir";
    makeFolderNamed(folder);
    makeFileNamed(folder + "/bad\xff.zip");
    // Reads the folder shown again, so that the new one gets its row.
    group.openFolder(u"mame"_s);

    // The row shows the replacement character where the stray byte stands.
    group.openFolder(u"d\uFFFDir"_s);

    // Compared as bytes, since the text of the row no longer tells which byte was there.
    QCOMPARE(encodeName(group.folders->path()), folder);
    QCOMPARE(encodeName(group.files->folder()), folder);
    // Unlike the text of a folder row, the names from fileNames() carry the byte itself, in the
    // form stray() gives it.
    group.selectFile((u"bad"_s + stray(0xFF) + u".zip"_s));
    QCOMPARE(encodeName(group.files->selectedFileName()), QByteArray("bad\xff.zip"));
    QCOMPARE(group.messages.size(), 0);
}

void BrowserGroupTest::theGroupsStayIndependent_data()
{
    QTest::addColumn<bool>("emulatorGroupActs");
    QTest::addColumn<bool>("changesDrive");

    QTest::newRow("emulator group changes drive") << true << true;
    QTest::newRow("ROM group changes drive") << false << true;
    QTest::newRow("emulator group opens a folder") << true << false;
    QTest::newRow("ROM group opens a folder") << false << false;
}

void BrowserGroupTest::theGroupsStayIndependent()
{
    QFETCH(bool, emulatorGroupActs);
    QFETCH(bool, changesDrive);
    makeDrivesAndWindow();
    Group& acting = emulatorGroupActs ? *m_emulator : *m_roms;
    Group& other = emulatorGroupActs ? *m_roms : *m_emulator;
    other.selectFile(u"mame.ini"_s);
    // Taken after the selection is made, so that a selection lost in the other group would show as
    // a difference.
    const QStringList otherBefore = other.state();
    const QStringList actingBefore = acting.state();

    if (changesDrive)
        acting.pickDrive(1);
    else
        acting.openFolder(u"roms"_s);

    // Without this the test would also pass if the action had done nothing at all.
    QVERIFY(acting.state() != actingBefore);
    QCOMPARE(other.state(), otherBefore);
}

void BrowserGroupTest::whileAFolderIsReadAndOnceItIs_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("held");        // the folder whose read is held, under the drives
    QTest::addColumn<bool>("keepsSelection"); // while the read is held
    QTest::addColumn<QStringList>("after");   // the drive, path, files and file selected then
    // How many messages the group has given once the read is released.
    QTest::addColumn<int>("messages");

    QTest::newRow("another folder opened")
        << u"open roms"_s << u"driveA/mame/roms"_s << false
        << QStringList{u"driveA"_s, u"driveA/mame/roms"_s, u"pacman.zip"_s, QString()} << 0;
    QTest::newRow("another drive picked")
        << u"pick drive B"_s << u"driveB"_s << false
        << QStringList{u"driveB"_s, u"driveB"_s, u"1942.zip|galaga.zip"_s, QString()} << 0;
    QTest::newRow("the folder shown opened again")
        << u"open mame"_s << u"driveA/mame"_s << true
        << QStringList{u"driveA"_s, u"driveA/mame"_s, u"mame|mame.ini"_s, u"mame.ini"_s} << 0;
    // The read fails after the folder has gone. The group returns to mame and even gets back the
    // file selected before, with one message.
    QTest::newRow("a folder that goes while it is read")
        << u"open roms, removed"_s << u"driveA/mame/roms"_s << false
        << QStringList{u"driveA"_s, u"driveA/mame"_s, u"mame|mame.ini"_s, u"mame.ini"_s} << 1;
}

// Until a folder is read the group shows where it was, but no file is selected the moment another
// folder is opened; a read that takes long shows a busy cursor; the three lists change together.
void BrowserGroupTest::whileAFolderIsReadAndOnceItIs()
{
    QFETCH(QString, action);
    QFETCH(QString, held);
    QFETCH(bool, keepsSelection);
    QFETCH(QStringList, after);
    QFETCH(int, messages);
    makeDrivesAndWindow();
    const QList<Volume> volumes = {{m_driveA, u"drive A"_s}, {m_driveB, u"drive B"_s}};
    zendrix::testing::HeldReading reading(m_temporary->filePath(held));
    QWidget window;
    window.resize(450, 700);
    // Held once the group shows the start, which is one of the folders held.
    Group group(&window, volumes, startHere());
    group.folders->reader()->setSources(group.volumes.sources(reading.reader()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    group.selectFile(u"mame.ini"_s);
    const QStringList before = group.state();
    // When the folder list changes, the other two have followed.
    QStringList withTheChange;
    connect(group.folders, &DirectoryList::changed, group.folders, [&] {
        withTheChange = {group.drives->selectedDrive(), group.files->folder()};
    });

    if (action.startsWith(u"open"_s)) {
        // A double-click, which returns at once: the read it starts is held.
        const QString name = action.section(u' ', 1, 1).remove(u',');
        const int row = int(rowTexts(group.folders).lastIndexOf(name));
        const QPoint centre =
            group.folders->visualRect(group.folders->model()->index(row, 0)).center();
        QTest::mouseClick(group.folders->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(group.folders->viewport(), Qt::LeftButton, {}, centre);
    } else {
        group.drives->setCurrentIndex(1);
    }
    QVERIFY(reading.waitUntilHeld());
    if (action.endsWith(u"removed"_s))
        QVERIFY(QDir(m_temporary->filePath(held)).removeRecursively());

    // As before but for the highlight, which the click moved, and the file selected.
    QStringList during = group.state();
    QCOMPARE(during.takeLast(),
             u"selected file: "_s + (keepsSelection ? u"mame.ini"_s : QString()));
    during.removeAt(4);
    QCOMPARE(during,
             (QStringList{before[0], before[1], before[2], before[3], before[5], before[6]}));
    for (QWidget* list : std::initializer_list<QWidget*>{group.drives, group.folders, group.files})
        QTRY_COMPARE_WITH_TIMEOUT(list->cursor().shape(), Qt::BusyCursor,
                                  zendrix::testing::deadlineMs);

    reading.release();
    group.settle();
    const auto under = [this](const QString& path) {
        return m_temporary->filePath(path);
    };
    QCOMPARE(group.drives->selectedDrive(), under(after[0]));
    QCOMPARE(group.folders->path(), under(after[1]));
    QCOMPARE(group.files->folder(), under(after[1]));
    QCOMPARE(group.files->fileNames().join(u'|'), after[2]);
    QCOMPARE(group.files->selectedFileName(), after[3]);
    if (messages == 0)
        QCOMPARE(withTheChange, (QStringList{under(after[0]), under(after[1])}));
    QCOMPARE(group.messages.size(), messages);
    for (QWidget* list : std::initializer_list<QWidget*>{group.drives, group.folders, group.files})
        QCOMPARE(list->cursor().shape(), Qt::ArrowCursor);
}

void BrowserGroupTest::aVanishedFolderIsToldOnceAndGoes_data()
{
    QTest::addColumn<QString>("opened"); // the row opened once the folder shown has gone

    QTest::newRow("the folder shown") << u"roms"_s;
    QTest::newRow("a folder inside it") << u"arcade"_s;
}

// The folder shown is removed, and a row of it opened: one message, then the group shows the
// nearest folder above that is still there.
void BrowserGroupTest::aVanishedFolderIsToldOnceAndGoes()
{
    QFETCH(QString, opened);
    makeDrivesAndWindow();
    // Made while the group still shows mame. It becomes a row when roms is opened below.
    makeFolder(m_driveA + u"/mame/roms/arcade"_s);
    Group& group = *m_emulator;
    group.openFolder(u"roms"_s);
    QCOMPARE(group.files->fileNames(), QStringList{u"pacman.zip"_s});
    QVERIFY(QDir(m_driveA + u"/mame/roms"_s).removeRecursively());

    // The rows still show the folder as it was, so the opened one can be found and double-clicked
    // though nothing is left on the disk.
    group.openFolder(opened);

    // The opening and the watch on the folder shown can both notice the loss, but only one message
    // may come of it.
    QCOMPARE(group.messages.size(), 1);
    QVERIFY2(group.messages[0][0].toString().contains(errorText(ENOENT)),
             qPrintable(group.messages[0][0].toString()));
    QCOMPARE(group.folders->path(), m_driveA + u"/mame"_s);
    QVERIFY(!rowTexts(group.folders).contains(u"roms"_s));
    QCOMPARE(group.files->folder(), m_driveA + u"/mame"_s);
    QCOMPARE(group.files->fileNames(), (QStringList{u"mame"_s, u"mame.ini"_s}));
    QCOMPARE(group.drives->selectedDrive(), m_driveA);
}

void BrowserGroupTest::unreadableDriveLeavesTheGroupAsItWas_data()
{
    addFaultRows(FaultRows::All);
}

void BrowserGroupTest::unreadableDriveLeavesTheGroupAsItWas()
{
    QFETCH(Fault, fault);
    QFETCH(int, errorNumber);
    if (ranAsUnprivilegedUser(fault))
        return;
    makeFolder(m_driveA + u"/roms"_s);
    makeFile(m_driveA + u"/roms/pacman.zip"_s);
    QVERIFY(QDir::setCurrent(m_driveA + u"/roms"_s));
    FaultyFolder faulty(fault, m_temporary->path());
    const QList<Volume> volumes = {{m_driveA, u"good drive"_s}, {faulty.path(), u"bad drive"_s}};
    QWidget window;
    window.resize(900, 700);
    StartFolder* start = startHere();
    Group group(&window, volumes, start);
    Group other(&window, volumes, start, 450);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    faulty.strike();
    group.selectFile(u"pacman.zip"_s);
    const QStringList before = group.state();
    const QStringList otherBefore = other.state();
    const QString badDriveText = group.drives->itemText(1);

    group.pickDrive(1);

    QCOMPARE(group.state(), before);
    QCOMPARE(other.state(), otherBefore);
    QCOMPARE(group.messages.size(), 1);
    const QString message = group.messages[0][0].toString();
    QVERIFY2(message.contains(badDriveText.right(60)), qPrintable(message));
    QVERIFY2(message.contains(errorText(errorNumber)), qPrintable(message));
    QCOMPARE(other.messages.size(), 0);
}

void BrowserGroupTest::unreadableFolderLeavesTheGroupAsItWas_data()
{
    addFaultRows(FaultRows::OfAnExistingFolder);
}

void BrowserGroupTest::unreadableFolderLeavesTheGroupAsItWas()
{
    QFETCH(Fault, fault);
    QFETCH(int, errorNumber);
    if (ranAsUnprivilegedUser(fault))
        return;
    makeFolder(m_driveA);
    makeFile(m_driveA + u"/pacman.zip"_s);
    FaultyFolder faulty(fault, m_driveA);
    QVERIFY(QDir::setCurrent(m_driveA));
    QWidget window;
    Group group(&window, {{m_driveA, u"drive A"_s}}, startHere());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    group.selectFile(u"pacman.zip"_s);
    const int faultyRow = int(rowTexts(group.folders).lastIndexOf(faulty.shownName()));
    clickRow(group.folders, faultyRow);
    faulty.strike();
    const QStringList before = group.state();
    QStringList shownWithTheMessage;
    connect(group.group, &BrowserGroup::readFailed, group.group,
            [&] { shownWithTheMessage = rowTexts(group.folders); });

    group.openFolder(faulty.shownName());

    // After its message the folder shown is read again: a folder that has gone, or is a file
    // now, loses its row and leaves the highlight to the row above it, the folder shown; a file
    // in its place is listed.
    QStringList expected = before;
    if (fault != Fault::Unreadable) {
        QVERIFY(before[3].endsWith(u'|' + faulty.shownName()));
        expected[3].chop(faulty.shownName().size() + 1);
        expected[4] = u"highlighted folder: %1"_s.arg(faultyRow - 1);
    }
    if (fault == Fault::ReplacedByAFile)
        expected[6] = u"files: pacman.zip|replaced"_s;
    QCOMPARE(group.state(), expected);
    QVERIFY(shownWithTheMessage.contains(faulty.shownName()));
    QCOMPARE(group.messages.size(), 1);
    const QString message = group.messages[0][0].toString();
    QVERIFY2(message.contains(faulty.shownName()), qPrintable(message));
    QVERIFY2(message.contains(errorText(errorNumber)), qPrintable(message));
}

void BrowserGroupTest::messagesShowNamesOnOneLine()
{
    makeFolder(m_driveA);
    const QByteArray gone = encodeName(m_driveA) + "/gone\nnow";
    makeFolderNamed(gone);
    QVERIFY(QDir::setCurrent(m_driveA));
    QWidget window;
    Group group(&window, {{m_driveA, u"drive A"_s}}, startHere());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(QDir(decodeName(gone)).removeRecursively());

    group.openFolder(u"gone\u240Anow"_s);

    QCOMPARE(group.messages.size(), 1);
    const QString message = group.messages[0][0].toString();
    QVERIFY2(message.contains(u"/gone\u240Anow cannot"_s), qPrintable(message));
    QVERIFY(!message.contains(u'\n'));
}

void BrowserGroupTest::openingALinkToItsOwnFolderEndsInAMessage()
{
    // "loop" leads back to its own folder, so each opening adds one more loop/ to the path until
    // the system stops following links.
    makeFolder(m_driveA);
    makeFile(m_driveA + u"/pacman.zip"_s);
    makeLink(u"."_s, m_driveA + u"/loop"_s);
    QVERIFY(QDir::setCurrent(m_driveA));
    QWidget window;
    Group group(&window, {{m_driveA, u"drive A"_s}}, startHere());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    int openings = 0;
    while (group.messages.isEmpty() && openings < 100 && !QTest::currentTestFailed()) {
        group.openFolder(u"loop"_s);
        ++openings;
        QCOMPARE(group.files->folder(), group.folders->path());
        QCOMPARE(group.files->fileNames(), QStringList{u"pacman.zip"_s});
    }

    QCOMPARE(group.messages.size(), 1);
    QVERIFY2(group.messages[0][0].toString().contains(errorText(ELOOP)),
             qPrintable(group.messages[0][0].toString()));
    QVERIFY(group.folders->path().endsWith(u"/loop"_s));
    QCOMPARE(group.drives->selectedDrive(), m_driveA);
}

QTEST_MAIN(BrowserGroupTest)
#include "tst_browser_group.moc"
