// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a share that stops answering: a real folder shown through a FUSE file system
// that holds a folder's read, a stat or an open until the test lets it go. The window keeps
// working meanwhile, and starts in a held folder.

#include "app/main_window.h"
#include "app/rom_audit.h"
#include "browse/directory_list.h"
#include "browse/file_list.h"
#include "tests/support/child_processes.h"
#include "tests/support/deadline.h"
#include "tests/support/held_file_system.h"
#include "tests/support/named_child.h"
#include "tests/support/recording_services.h"
#include "tests/support/row_roles.h"
#include "tests/support/settling.h"
#include "tests/support/window_probes.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;
using zendrix::MainWindow;
using zendrix::testing::deadlineMs;
using zendrix::testing::HeldFileSystem;
using zendrix::testing::PaintCounter;
using zendrix::testing::visibleAboutWindow;
using zendrix::testing::waitUntilSettled;

namespace {

// What a test holds and what sets the window on it.
enum class Trigger
{
    OpenFolder, // the ROM list opens the held folder
    PickEmulator,
    StartGame,
};

void writeExecutable(const QString& path, const QByteArray& script)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(script);
    file.close();
    QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
}

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Frees the window's thread should a held call hold it, so that the test fails rather than hangs:
// at the deadline, unless disarmed first, it kills this process's children but the file
// system's helper (a start held in its exec is one), which lets the held call fail.
class HeldThreadWatch
{
public:
    explicit HeldThreadWatch(qint64 helper)
        : m_thread([this, helper] {
              std::unique_lock lock(m_mutex);
              if (m_disarm.wait_for(lock, std::chrono::milliseconds(deadlineMs),
                                    [this] { return m_disarmed; }))
                  return;
              m_fired = true;
              for (const QString& child : zendrix::testing::childProcesses()) {
                  const qint64 id = child.section(u' ', 0, 0).toLongLong();
                  if (id != helper)
                      ::kill(pid_t(id), SIGKILL);
              }
          })
    {}
    ~HeldThreadWatch()
    {
        disarm();
        m_thread.join();
    }
    HeldThreadWatch(const HeldThreadWatch&) = delete;
    HeldThreadWatch& operator=(const HeldThreadWatch&) = delete;

    // Disarms it; true when it had already fired.
    bool disarm()
    {
        const std::lock_guard lock(m_mutex);
        m_disarmed = true;
        m_disarm.notify_all();
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_disarm;
    bool m_disarmed = false;
    bool m_fired = false;
    std::thread m_thread;
};

} // namespace

Q_DECLARE_METATYPE(Trigger)

class HeldDiskTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void theWindowWorksWhileACallIsHeld_data();
    void theWindowWorksWhileACallIsHeld();
    void aWindowStartedInAHeldFolderIsShownAtOnce();
    void exitEndsWhileTheCacheIsHeld();

private:
    template <typename T = QWidget> T* find(const QString& name)
    {
        return zendrix::testing::namedChild<T>(m_window.get(), name, m_standIns);
    }
    void openWindow(const QString& adapter);
    void selectFile(const QString& list, const QString& name);

    QWidget m_standIns;
    QString m_previousFolder = QDir::currentPath();
    QTemporaryDir m_base;
    QString m_mount;
    QString m_record; // where the stand-in emulator writes its arguments
    std::optional<HeldFileSystem> m_share;
    zendrix::testing::RecordingServices m_recorded;
    std::unique_ptr<MainWindow> m_window;
};

void HeldDiskTest::initTestCase()
{
    QApplication::setApplicationName(u"Zendrix"_s);
    QVERIFY(m_base.isValid());
    QDir base(m_base.path());
    // The emulator has a folder of its own: a call held in a folder holds the other calls there.
    for (const QString& folder :
         {u"share/emu"_s, u"share/held/deeper"_s, u"share/other"_s, u"share/cache"_s,
          u"share/adapters"_s, u"mount"_s, u"local"_s, u"local/audit"_s})
        QVERIFY(base.mkpath(folder));
    for (const QString& file : {u"share/emu/mame.ini"_s, u"share/held/galaga.zip"_s,
                                u"share/other/1942.zip"_s, u"share/Ω é.zip"_s, u"share/لعبة.zip"_s})
        QVERIFY(QFile(base.filePath(file)).open(QIODevice::WriteOnly));
    m_record = base.filePath(u"local/started"_s);
    qputenv("HELD_DISK_RECORD", m_record.toLocal8Bit());
    writeExecutable(base.filePath(u"share/emu/mame"_s),
                    "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$HELD_DISK_RECORD\"\n");
    // The adapter beside the front-end, for a picked mame: it knows no titles.
    writeExecutable(base.filePath(u"local/zendrix-mame"_s), "#!/bin/sh\nexit 1\n");
    // An adapter on the share, asked for titles and an audit as a mame is picked.
    writeExecutable(base.filePath(u"share/adapters/zendrix-mame"_s), "#!/bin/sh\nexit 0\n");
    m_mount = base.filePath(u"mount"_s);
    // An adapter that finds the first name of an audit ready and then waits for ever.
    writeExecutable(base.filePath(u"local/audit/zendrix-mame"_s),
                    "#!/bin/sh\n"
                    "[ \"$1\" = --audit ] || exit 1\n"
                    "IFS= read -r name\n"
                    "printf '%s\\tReady\\n' \"$name\"\n"
                    "exec sleep 600\n");
}

void HeldDiskTest::init()
{
    m_share.emplace(QStringLiteral(ZENDRIX_HELD_FS), m_base.filePath(u"share"_s), m_mount);
    if (!m_share->notice().isEmpty())
        QSKIP(qPrintable(u"No FUSE file system: "_s + m_share->notice()));
    QVERIFY2(m_share->isMounted(), qPrintable(m_share->failure()));
    QFile::remove(m_record);
    QVERIFY(QDir::setCurrent(m_mount));
    m_recorded = {};
}

void HeldDiskTest::cleanup()
{
    m_window.reset();
    QDir::setCurrent(m_previousFolder);
    // Lets every call go and unmounts.
    m_share.reset();
}

void HeldDiskTest::openWindow(const QString& adapter)
{
    zendrix::PlatformServices services = m_recorded.services();
    services.startProcess = zendrix::startDetachedProgram;
    services.adapter = adapter;
    m_window = std::make_unique<MainWindow>(services);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(waitUntilSettled(*m_window));
}

void HeldDiskTest::selectFile(const QString& list, const QString& name)
{
    auto* files = find<zendrix::FileList>(list);
    const int row = int(files->fileNames().indexOf(name));
    QVERIFY2(row >= 0, qPrintable(name));
    const QModelIndex index = files->model()->index(row, 0);
    files->scrollTo(index);
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualRect(index).center());
    QCOMPARE(files->selectedFileName(), name);
}

void HeldDiskTest::theWindowWorksWhileACallIsHeld_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<Trigger>("trigger");
    // The folder of the adapter a picked mame goes through, in the test's folder; empty for none.
    QTest::addColumn<QString>("adapters");

    QTest::newRow("a folder's read")
        << u"readdir"_s << u"/held"_s << Trigger::OpenFolder << u"local"_s;
    QTest::newRow("a stat of the emulator picked")
        << u"getattr"_s << u"/emu/mame"_s << Trigger::PickEmulator << u"local"_s;
    QTest::newRow("an open of the emulator started")
        << u"open"_s << u"/emu/mame"_s << Trigger::StartGame << QString();
    // The pick asks the adapter for titles and an audit: its start, an exec, opens it.
    QTest::newRow("an open of the adapter asked")
        << u"open"_s << u"/adapters/zendrix-mame"_s << Trigger::PickEmulator << u"mount/adapters"_s;
}

void HeldDiskTest::theWindowWorksWhileACallIsHeld()
{
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(Trigger, trigger);
    QFETCH(QString, adapters);
    openWindow(adapters.isEmpty() ? QString() : m_base.filePath(adapters));
    auto* romFolders = find<zendrix::DirectoryList>(u"dirbrowser"_s);
    // Names in more than one script: a decomposed accent, Arabic.
    QCOMPARE(find<zendrix::FileList>(u"filebrowser"_s)->fileNames(),
             (QStringList{u"Ω é.zip"_s, u"لعبة.zip"_s}));
    find<zendrix::DirectoryList>(u"mamedir"_s)->setPath(m_mount + u"/emu"_s);
    QVERIFY(waitUntilSettled(*m_window));
    QCOMPARE(find<zendrix::FileList>(u"mameexec"_s)->fileNames(),
             (QStringList{u"mame"_s, u"mame.ini"_s}));
    if (trigger == Trigger::StartGame)
        selectFile(u"mameexec"_s, u"mame"_s);
    QVERIFY(m_share->hold(operation, path));
    HeldThreadWatch watch(m_share->helperId());

    if (trigger == Trigger::OpenFolder)
        romFolders->setPath(m_mount + u"/held"_s);
    else if (trigger == Trigger::PickEmulator)
        selectFile(u"mameexec"_s, u"mame"_s);
    else
        QTest::mouseClick(find<QPushButton>(u"Startgame"_s), Qt::LeftButton);
    // The window's events go on meanwhile: the pick's check comes back, and asks the adapter.
    QVERIFY(QTest::qWaitFor([&] { return m_share->hasHeld(operation, path); }, deadlineMs));

    // The window repaints, ...
    PaintCounter paints(m_window.get());
    m_window->update();
    QVERIFY(zendrix::testing::waitUntil([&] { return paints.count > 0; }));
    // ... its menus open, ...
    QMenuBar* bar = m_window->menuBar();
    auto* fileMenu = find<QMenu>(u"file"_s);
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->actionGeometry(fileMenu->menuAction()).center());
    QVERIFY(zendrix::testing::waitUntil([&] { return fileMenu->isVisible(); }));
    fileMenu->hide();
    // ... About opens and closes, ...
    QTest::mouseClick(find<QPushButton>(u"AboutButton"_s), Qt::LeftButton);
    QWidget* about = visibleAboutWindow();
    QVERIFY(about);
    about->close();
    QVERIFY(zendrix::testing::waitUntil([&] { return !visibleAboutWindow(); }));
    // ... another folder opens, in the ROM group whose read may be the one held, ...
    romFolders->setPath(m_mount + u"/other"_s);
    zendrix::testing::waitUntil([&] { return romFolders->path() == m_mount + u"/other"_s; });
    QCOMPARE(romFolders->path(), m_mount + u"/other"_s);
    zendrix::testing::waitUntil([&] {
        return find<zendrix::FileList>(u"filebrowser"_s)->fileNames() == QStringList{u"1942.zip"_s};
    });
    QCOMPARE(find<zendrix::FileList>(u"filebrowser"_s)->fileNames(), QStringList{u"1942.zip"_s});
    // ... Show Config and Start Game answer, ...
    QTest::mouseClick(find<QPushButton>(u"Showconfig"_s), Qt::LeftButton);
    QCOMPARE(m_recorded.messages.size(), 1);
    QVERIFY2(m_recorded.messages[0].startsWith(
                 trigger == Trigger::OpenFolder ? u"  -notweak"_s : u"mame  -notweak"_s),
             qPrintable(m_recorded.messages[0]));
    QTest::mouseClick(find<QPushButton>(u"Startgame"_s), Qt::LeftButton);
    m_window->update();
    QVERIFY(zendrix::testing::waitUntil([&] { return paints.count > 1; }));
    // ... and Exit ends the window, the call still held.
    find<QAction>(u"Exit"_s)->trigger();
    QVERIFY(!m_window->isVisible());
    m_window.reset();
    QVERIFY2(!watch.disarm(), "the held call held the window's thread");

    // Once the share answers, what was started runs, though the window has gone.
    QVERIFY(m_share->release(operation, path));
    if (trigger == Trigger::StartGame) {
        zendrix::testing::waitUntil(
            [&] { return readLines(m_record).value(0) == m_mount + u"/emu/mame"_s; });
        QCOMPARE(readLines(m_record).value(0), m_mount + u"/emu/mame"_s);
    }
}

void HeldDiskTest::aWindowStartedInAHeldFolderIsShownAtOnce()
{
    QVERIFY(m_share->hold(u"readdir"_s, u"/held"_s));
    QVERIFY(QDir::setCurrent(m_mount + u"/held"_s));

    m_window = std::make_unique<MainWindow>(m_recorded.services());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(m_share->waitUntilHeld(u"readdir"_s, u"/held"_s));

    // Shown with its lists empty, while the folder is still being read.
    auto* romFiles = find<zendrix::FileList>(u"filebrowser"_s);
    QCOMPARE(romFiles->fileNames(), QStringList());
    QVERIFY(!m_window->isSettled());
    zendrix::testing::waitUntil([&] { return romFiles->cursor().shape() == Qt::BusyCursor; });
    QCOMPARE(romFiles->cursor().shape(), Qt::BusyCursor);

    QVERIFY(m_share->release(u"readdir"_s, u"/held"_s));
    QVERIFY(waitUntilSettled(*m_window));
    for (const char* list : {"mameexec", "filebrowser"})
        QCOMPARE(find<zendrix::FileList>(QString::fromLatin1(list))->fileNames(),
                 QStringList{u"galaga.zip"_s});
    QCOMPARE(find<zendrix::DirectoryList>(u"mamedir"_s)->path(), m_mount + u"/held"_s);
    QCOMPARE(romFiles->cursor().shape(), Qt::ArrowCursor);
}

// Exit in mid-audit with the cache's folder on a disk that stops answering: the verdicts' write
// is held, and the window's end waits for it only its limit, losing them rather than Exit.
void HeldDiskTest::exitEndsWhileTheCacheIsHeld()
{
    zendrix::PlatformServices services = m_recorded.services();
    services.adapter = m_base.filePath(u"local/audit"_s);
    services.auditCache = m_mount + u"/cache"_s;
    services.auditKeepLimit = std::chrono::milliseconds(100);
    m_window = std::make_unique<MainWindow>(services);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(waitUntilSettled(*m_window));
    find<zendrix::DirectoryList>(u"mamedir"_s)->setPath(m_mount + u"/emu"_s);
    QVERIFY(waitUntilSettled(*m_window));
    selectFile(u"mameexec"_s, u"mame"_s);
    auto* roms = find<zendrix::FileList>(u"filebrowser"_s);
    const auto ready = [roms] {
        for (int row = 0; row < roms->model()->rowCount(); ++row)
            if (const auto verdict = zendrix::testing::verdictOf(roms->model()->index(row, 0));
                verdict && verdict->verdict == zendrix::handoff::Verdict::Ready)
                return true;
        return false;
    };
    QVERIFY(QTest::qWaitFor(ready, deadlineMs));
    QVERIFY(!m_window->romAudit()->isDone());

    QVERIFY(m_share->hold(u"getattr"_s, u"/cache"_s));
    m_window->close();
    QVERIFY(m_share->waitUntilHeld(u"getattr"_s, u"/cache"_s));
    // Ends, though the write it waits for is still held.
    m_window.reset();
    QVERIFY(m_share->release(u"getattr"_s, u"/cache"_s));
}

QTEST_MAIN(HeldDiskTest)
#include "tst_held_disk.moc"
