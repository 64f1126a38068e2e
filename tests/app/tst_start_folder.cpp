// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window's groups start: the current folder, read by the first group's reader for
// both, on no thread or queue of its own.

#include "app/main_window.h"
#include "browse/directory_list.h"
#include "browse/file_list.h"
#include "tests/support/deadline.h"
#include "tests/support/held_reading.h"
#include "tests/support/named_child.h"
#include "tests/support/recording_services.h"
#include "tests/support/settling.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using zendrix::MainWindow;
using zendrix::testing::deadlineMs;
using zendrix::testing::RecordingServices;
using zendrix::testing::waitUntilSettled;

namespace {

QByteArray threadName(const QString& path)
{
    QFile name(path + u"/comm"_s);
    return name.open(QIODevice::ReadOnly) ? name.readAll() : QByteArray();
}

// The program's own threads, as the kernel lists them: those named as the process is, since a
// thread takes the name of the one that made it. Qt names those it makes (its pool's, which
// scales pictures on as many threads as the machine has cores, is "Thread (pooled)").
qsizetype threadCount()
{
    const QByteArray program = threadName(u"/proc/self"_s);
    const QDir tasks(u"/proc/self/task"_s);
    qsizetype count = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        count += threadName(tasks.filePath(task)) == program;
    return count;
}

} // namespace

class StartFolderTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // First: a window made before it would leave its threads to end meanwhile, which the count
    // would see.
    void theWindowsThreadsAreItsReadersAndNoMore();
    void aHeldStartHoldsBothGroups();
    void aStartReadUnderAMessageBoxIsShownOnceItGoes();

private:
    template <typename T> T* find(const QString& name)
    {
        return zendrix::testing::namedChild<T>(m_window.get(), name, m_standIns);
    }

    QWidget m_standIns;
    RecordingServices m_recorded;
    QString m_startFolder = QDir::currentPath();
    std::unique_ptr<QTemporaryDir> m_base;
    QString m_current;
    QString m_other;
    std::unique_ptr<MainWindow> m_window;
};

void StartFolderTest::init()
{
    m_base = std::make_unique<QTemporaryDir>();
    QVERIFY(m_base->isValid());
    // Names in two scripts: Arabic, and a decomposed accent.
    m_current = m_base->filePath(u"\u0644\u0639\u0628\u0629"_s);
    m_other = m_base->filePath(u"roms e\u0301"_s);
    QVERIFY(QDir().mkpath(m_current + u"/mame"_s));
    QVERIFY(QDir().mkpath(m_other));
    QVERIFY(QFile(m_current + u"/mame.ini"_s).open(QIODevice::WriteOnly));
    QVERIFY(QFile(m_other + u"/pacman.zip"_s).open(QIODevice::WriteOnly));
    QVERIFY(QDir::setCurrent(m_current));
    m_recorded = {};
}

void StartFolderTest::cleanup()
{
    m_window.reset();
    QVERIFY(QDir::setCurrent(m_startFolder));
    m_base.reset();
}

// The start is read on the first group's reader: beside the window's thread, the window makes a
// thread for each group's reader once both have read, and none for the start.
void StartFolderTest::theWindowsThreadsAreItsReadersAndNoMore()
{
    const qsizetype before = threadCount();
    m_window = std::make_unique<MainWindow>(m_recorded.services());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(waitUntilSettled(*m_window));
    auto* emulatorFolders = find<zendrix::DirectoryList>(u"mamedir"_s);
    auto* romFolders = find<zendrix::DirectoryList>(u"dirbrowser"_s);
    QCOMPARE(emulatorFolders->path(), m_current);
    QCOMPARE(romFolders->path(), m_current);
    // The first group's reader's.
    QCOMPARE(threadCount() - before, 1);

    emulatorFolders->setPath(m_other);
    romFolders->setPath(m_other);
    QVERIFY(waitUntilSettled(*m_window));

    QCOMPARE(emulatorFolders->path(), m_other);
    QCOMPARE(romFolders->path(), m_other);
    QCOMPARE(threadCount() - before, 2);
}

// Read with the groups' sources, the start held holds both groups, which show it together once
// it is let go; the window does not wait for it to be shown.
void StartFolderTest::aHeldStartHoldsBothGroups()
{
    zendrix::testing::HeldReading held(m_current);
    m_window = std::make_unique<MainWindow>(m_recorded.services(), held.sources());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // A start read anywhere else is not held, and the window soon settles on it.
    QVERIFY(
        QTest::qWaitFor([&] { return held.started() > 0 || m_window->isSettled(); }, deadlineMs));
    QCOMPARE(held.started(), 1);
    QVERIFY(!m_window->isSettled());
    auto* emulatorFolders = find<zendrix::DirectoryList>(u"mamedir"_s);
    auto* romFolders = find<zendrix::DirectoryList>(u"dirbrowser"_s);
    auto* emulatorFiles = find<zendrix::FileList>(u"mameexec"_s);
    auto* romFiles = find<zendrix::FileList>(u"filebrowser"_s);
    for (const zendrix::DirectoryList* folders : {emulatorFolders, romFolders})
        QCOMPARE(folders->path(), QString());

    // Both show it in the one delivery: once the first has, what the event loop runs next sees
    // the other show it too.
    QStringList seenNext;
    connect(emulatorFolders->model(), &QAbstractItemModel::modelReset, this, [&] {
        QMetaObject::invokeMethod(
            this,
            [&] {
                seenNext = {emulatorFolders->path(), romFolders->path()};
            },
            Qt::QueuedConnection);
    });
    held.release();
    QVERIFY(waitUntilSettled(*m_window));
    QVERIFY(QTest::qWaitFor([&] { return !seenNext.isEmpty(); }, deadlineMs));

    QCOMPARE(held.started(), 1);
    QCOMPARE(emulatorFolders->path(), m_current);
    QCOMPARE(romFolders->path(), m_current);
    QCOMPARE(seenNext, (QStringList{m_current, m_current}));
    QCOMPARE(emulatorFiles->fileNames(), QStringList{u"mame.ini"_s});
    QCOMPARE(romFiles->fileNames(), QStringList{u"mame.ini"_s});
    QCOMPARE(m_recorded.messages, QStringList());
}

// The start read comes back while a message box is open: the box holds it, with the reads of
// the group whose reader read it, and both groups show it once the box goes.
void StartFolderTest::aStartReadUnderAMessageBoxIsShownOnceItGoes()
{
    zendrix::testing::HeldReading held(m_current);
    zendrix::PlatformServices services = m_recorded.services();
    auto* emulatorFolders = static_cast<zendrix::DirectoryList*>(nullptr);
    auto* romFolders = static_cast<zendrix::DirectoryList*>(nullptr);
    QStringList underTheBox;
    // Stands in for the box: while it is open the start is let go and comes back.
    services.showMessage = [&](QWidget*, const QString&) {
        held.release();
        QVERIFY(QTest::qWaitFor(
            [&] {
                return emulatorFolders->reader()->hasHeldResults() || !romFolders->path().isEmpty();
            },
            deadlineMs));
        underTheBox = {emulatorFolders->path(), romFolders->path()};
    };
    m_window = std::make_unique<MainWindow>(services, held.sources());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    emulatorFolders = find<zendrix::DirectoryList>(u"mamedir"_s);
    romFolders = find<zendrix::DirectoryList>(u"dirbrowser"_s);
    QVERIFY(
        QTest::qWaitFor([&] { return held.started() > 0 || m_window->isSettled(); }, deadlineMs));
    QCOMPARE(held.started(), 1);

    QTest::mouseClick(find<QPushButton>(u"Showconfig"_s), Qt::LeftButton);
    QVERIFY(waitUntilSettled(*m_window));

    QCOMPARE(underTheBox, (QStringList{QString(), QString()}));
    QCOMPARE(emulatorFolders->path(), m_current);
    QCOMPARE(romFolders->path(), m_current);
    QCOMPARE(find<zendrix::FileList>(u"filebrowser"_s)->fileNames(), QStringList{u"mame.ini"_s});
}

QTEST_MAIN(StartFolderTest)
#include "tst_start_folder.moc"
