#include "browse/browser_group.h"
#include "browse/directory_list.h"
#include "browse/drive_list.h"
#include "browse/file_list.h"

#include "folder_fixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace zendrix;
using namespace zendrix::test;

namespace {

QString errorText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// One browser group as the main window builds it, with its messages recorded.
struct Group
{
    // `left` places the group in the window, so that two groups do not overlap.
    Group(QWidget* window, const QList<Volume>& volumes, int left = 0)
        : drives(new DriveList([volumes] { return volumes; }, window)),
          folders(new DirectoryList(window)), files(new FileList(window)),
          group(new BrowserGroup(drives, folders, files, window)),
          messages(group, &BrowserGroup::readFailed)
    {
        drives->setGeometry(left, 0, 400, 25);
        folders->setGeometry(left, 30, 200, 600);
        files->setGeometry(left + 200, 30, 200, 600);
    }

    // Everything of the group that a user could see change.
    QStringList state() const
    {
        return {u"drive: "_s + drives->currentText(),
                u"drive root: "_s + drives->selectedDrive(),
                u"path: "_s + folders->path(),
                u"folder rows: "_s + rowTexts(folders).join(u'|'),
                u"highlighted folder: %1"_s.arg(folders->currentIndex().row()),
                u"file folder: "_s + files->folder(),
                u"files: "_s + files->fileNames().join(u'|'),
                u"selected file: "_s + files->selectedFileName()};
    }

    // Moves the selection to drive `index` with the arrow keys, one drive at a time.
    void pickDrive(int index)
    {
        const int steps = index - drives->currentIndex();
        for (int step = 0; step < std::abs(steps); ++step)
            QTest::keyClick(drives, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    }

    void openFolder(const QString& name)
    {
        const int row = int(rowTexts(folders).lastIndexOf(name));
        QVERIFY2(row >= 0, qPrintable(name));
        doubleClickRow(folders, row);
    }

    void selectFile(const QString& name)
    {
        const int row = int(files->fileNames().indexOf(name));
        QVERIFY2(row >= 0, qPrintable(name));
        clickRow(files, row);
    }

    DriveList* drives;
    DirectoryList* folders;
    FileList* files;
    BrowserGroup* group;
    QSignalSpy messages;
};

} // namespace

class BrowserGroupTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void bothGroupsStartOnTheCurrentFolder();
    void machineDrivesStartOnTheCurrentVolume();
    void droppingDownRereadsTheDrives();
    void aDriveChangeMovesFoldersAndFiles_data();
    void aDriveChangeMovesFoldersAndFiles();
    void openingAFolderListsItsFilesHighlightingDoesNot();
    void theGroupsStayIndependent_data();
    void theGroupsStayIndependent();
    void unreadableDriveLeavesTheGroupAsItWas_data();
    void unreadableDriveLeavesTheGroupAsItWas();
    void unreadableFolderLeavesTheGroupAsItWas_data();
    void unreadableFolderLeavesTheGroupAsItWas();
    void openingALinkToItsOwnFolderEndsInAMessage();

private:
    // Two drives (folders standing in for them) and a window with both groups on them.
    void makeDrivesAndWindow();

    QString m_startFolder = QDir::currentPath();
    std::optional<TemporaryFolder> m_temporary;
    QString m_driveA;
    QString m_driveB;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<Group> m_emulator;
    std::unique_ptr<Group> m_roms;
};

void BrowserGroupTest::init()
{
    m_temporary.emplace();
    QVERIFY(m_temporary->isValid());
    m_driveA = m_temporary->filePath(u"driveA"_s);
    m_driveB = m_temporary->filePath(u"driveB"_s);
}

void BrowserGroupTest::cleanup()
{
    m_roms.reset();
    m_emulator.reset();
    m_window.reset();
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
    m_emulator = std::make_unique<Group>(m_window.get(), volumes);
    m_roms = std::make_unique<Group>(m_window.get(), volumes, 450);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void BrowserGroupTest::bothGroupsStartOnTheCurrentFolder()
{
    makeDrivesAndWindow();
    const QString current = QDir::currentPath();

    for (const Group* group : {m_emulator.get(), m_roms.get()}) {
        QCOMPARE(group->drives->selectedDrive(), m_driveA);
        QCOMPARE(group->folders->path(), current);
        QCOMPARE(rowTexts(group->folders).last(), u"roms"_s);
        QCOMPARE(group->files->folder(), current);
        QCOMPARE(group->files->fileNames(), (QStringList{u"mame"_s, u"mame.ini"_s}));
        QCOMPARE(group->files->selectedFileName(), QString());
        QCOMPARE(group->messages.size(), 0);
    }
}

void BrowserGroupTest::machineDrivesStartOnTheCurrentVolume()
{
    QWidget window;
    const DriveList drives(&window);

    QList<Volume> listed;
    for (int i = 0; i < drives.count(); ++i)
        listed.append({drives.itemData(i).toString(), QString()});
    QVERIFY(!listed.isEmpty());
    QCOMPARE(listed.front().root, QDir::rootPath());
    for (const Volume& volume : std::as_const(listed)) {
        QVERIFY2(!volume.root.startsWith(u"/proc"_s) && !volume.root.startsWith(u"/sys"_s),
                 qPrintable(volume.root));
    }
    const qsizetype holder = volumeHolding(listed, QDir::currentPath());
    QVERIFY(holder >= 0);
    QCOMPARE(drives.selectedDrive(), listed[holder].root);
}

void BrowserGroupTest::droppingDownRereadsTheDrives()
{
    makeFolder(m_driveA);
    QVERIFY(QDir::setCurrent(m_driveA));
    QList<Volume> volumes = {{m_driveA, u"drive A"_s}, {m_driveB, u"drive B"_s}};
    QWidget window;
    DriveList drives([&volumes] { return volumes; }, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy changes(&drives, &DriveList::changed);
    QCOMPARE(drives.selectedDrive(), m_driveA);

    // A stick comes, and the drive shown goes away while the folder list is still on it.
    const QString stick = m_temporary->filePath(u"stick"_s);
    volumes = {{m_driveB, u"drive B"_s}, {stick, u"stick"_s}};
    drives.showPopup();
    drives.hidePopup();

    QStringList roots;
    for (int i = 0; i < drives.count(); ++i)
        roots.append(drives.itemData(i).toString());
    QCOMPARE(roots, (QStringList{m_driveB, stick, m_driveA}));
    QCOMPARE(drives.selectedDrive(), m_driveA);
    QCOMPARE(drives.currentText(), displayText({m_driveA, u"drive A"_s}));
    QCOMPARE(changes.size(), 0);
}

void BrowserGroupTest::aDriveChangeMovesFoldersAndFiles_data()
{
    QTest::addColumn<bool>("byKeyboard");

    QTest::newRow("picked with the keyboard") << true;
    QTest::newRow("set by the program") << false;
}

void BrowserGroupTest::aDriveChangeMovesFoldersAndFiles()
{
    QFETCH(bool, byKeyboard);
    makeDrivesAndWindow();
    Group& group = *m_roms;
    group.selectFile(u"mame.ini"_s);
    // Runs after the group's own handler: by then the file list must already have followed.
    QString filesFolderAfterDriveChange;
    connect(group.drives, &DriveList::changed, group.drives,
            [&] { filesFolderAfterDriveChange = group.files->folder(); });

    if (byKeyboard)
        group.pickDrive(1);
    else
        group.drives->setCurrentIndex(1);

    QCOMPARE(group.drives->selectedDrive(), m_driveB);
    QCOMPARE(group.folders->path(), m_driveB);
    QCOMPARE(rowTexts(group.folders).mid(rowTexts(group.folders).size() - 2),
             (QStringList{u"driveB"_s, u"arcade"_s}));
    QCOMPARE(group.files->folder(), m_driveB);
    QCOMPARE(filesFolderAfterDriveChange, m_driveB);
    QCOMPARE(group.files->fileNames(), (QStringList{u"1942.zip"_s, u"galaga.zip"_s}));
    QCOMPARE(group.files->selectedFileName(), QString());
    QCOMPARE(group.messages.size(), 0);
}

void BrowserGroupTest::openingAFolderListsItsFilesHighlightingDoesNot()
{
    makeDrivesAndWindow();
    Group& group = *m_emulator;
    const QString path = group.folders->path();
    const int romsRow = int(rowTexts(group.folders).lastIndexOf(u"roms"_s));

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
    const QStringList otherBefore = other.state();
    const QStringList actingBefore = acting.state();

    if (changesDrive)
        acting.pickDrive(1);
    else
        acting.openFolder(u"roms"_s);

    QVERIFY(acting.state() != actingBefore);
    QCOMPARE(other.state(), otherBefore);
}

void BrowserGroupTest::unreadableDriveLeavesTheGroupAsItWas_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("errorNumber");

    QTest::newRow("vanished drive") << Fault::Vanished << ENOENT;
    QTest::newRow("unreadable drive") << Fault::Unreadable << EACCES;
    QTest::newRow("link to itself") << Fault::LinkToItself << ELOOP;
    QTest::newRow("two links to each other") << Fault::LinksToEachOther << ELOOP;
    QTest::newRow("path through a file") << Fault::ThroughAFile << ENOTDIR;
    QTest::newRow("name over NAME_MAX") << Fault::NameOverNameMax << ENAMETOOLONG;
    QTest::newRow("missing path of 4,000 characters")
        << Fault::MissingPathOf4000Characters << ENOENT;
    QTest::newRow("path over PATH_MAX") << Fault::PathOverPathMax << ENAMETOOLONG;
}

void BrowserGroupTest::unreadableDriveLeavesTheGroupAsItWas()
{
    QFETCH(Fault, fault);
    QFETCH(int, errorNumber);
    if (fault == Fault::Unreadable && runsAsRoot()) {
        runCurrentRowAsUnprivilegedUser();
        return;
    }
    makeFolder(m_driveA + u"/roms"_s);
    makeFile(m_driveA + u"/roms/pacman.zip"_s);
    QVERIFY(QDir::setCurrent(m_driveA + u"/roms"_s));
    FaultyFolder faulty(fault, m_temporary->path());
    const QList<Volume> volumes = {{m_driveA, u"good drive"_s}, {faulty.path(), u"bad drive"_s}};
    QWidget window;
    window.resize(900, 700);
    Group group(&window, volumes);
    Group other(&window, volumes, 450);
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
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("errorNumber");

    QTest::newRow("vanished folder") << Fault::Vanished << ENOENT;
    QTest::newRow("unreadable folder") << Fault::Unreadable << EACCES;
    QTest::newRow("folder replaced by a file") << Fault::ReplacedByAFile << ENOTDIR;
    QTest::newRow("name not valid UTF-8") << Fault::NameNotValidUtf8 << ENOENT;
}

void BrowserGroupTest::unreadableFolderLeavesTheGroupAsItWas()
{
    QFETCH(Fault, fault);
    QFETCH(int, errorNumber);
    if (fault == Fault::Unreadable && runsAsRoot()) {
        runCurrentRowAsUnprivilegedUser();
        return;
    }
    makeFolder(m_driveA);
    makeFile(m_driveA + u"/pacman.zip"_s);
    FaultyFolder faulty(fault, m_driveA);
    QVERIFY(QDir::setCurrent(m_driveA));
    const QList<Volume> volumes = {{m_driveA, u"drive A"_s}};
    QWidget window;
    Group group(&window, volumes);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    group.selectFile(u"pacman.zip"_s);
    clickRow(group.folders, int(rowTexts(group.folders).lastIndexOf(faulty.shownName())));
    faulty.strike();
    const QStringList before = group.state();

    group.openFolder(faulty.shownName());

    QCOMPARE(group.state(), before);
    QCOMPARE(group.messages.size(), 1);
    const QString message = group.messages[0][0].toString();
    QVERIFY2(message.contains(faulty.shownName()), qPrintable(message));
    QVERIFY2(message.contains(errorText(errorNumber)), qPrintable(message));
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
    Group group(&window, {{m_driveA, u"drive A"_s}});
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
