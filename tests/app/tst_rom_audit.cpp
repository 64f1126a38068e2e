// SPDX-License-Identifier: GPL-3.0-or-later
// The ROM rows' verdicts through the window: what the audit is asked, what the cache keeps
// between two windows, a cache that is damaged, an emulator that never answers, and that no
// emulator call outlives the audit, however it ends.

#include "app/main_window.h"
#include "app/rom_audit.h"
#include "browse/directory_list.h"
#include "browse/file_list.h"
#include "names/name_codec.h"
#include "tests/support/child_processes.h"
#include "tests/support/deadline.h"
#include "tests/support/held_stamps.h"
#include "tests/support/list_steps.h"
#include "tests/support/named_child.h"
#include "tests/support/recording_services.h"
#include "tests/support/row_roles.h"
#include "tests/support/settling.h"
#include "tests/support/test_files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include <signal.h>

using namespace Qt::StringLiterals;
using zendrix::FileList;
using zendrix::MainWindow;
using zendrix::testing::contentsOf;
using zendrix::testing::deadlineMs;
using zendrix::testing::RecordingServices;
using zendrix::testing::writeExecutable;
using zendrix::testing::writeFile;

namespace {

// The processes that have not ended whose command line names `path`, as "pid command line".
QStringList processesNaming(const QString& path)
{
    const QByteArray named = zendrix::encodeName(path);
    QStringList found;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 id = entry.toLongLong(&number);
        if (!number || zendrix::testing::processEnded(id))
            continue;
        QByteArray line = contentsOf(u"/proc/"_s + entry + u"/cmdline"_s);
        if (line.contains(named))
            found.append(entry + u' ' + QString::fromLocal8Bit(line.replace('\0', ' ')));
    }
    return found;
}

// Whether any process of `ids` is still there, running or waiting to be collected.
bool anyLeft(const QList<qint64>& ids)
{
    return std::ranges::any_of(ids,
                               [](qint64 id) { return QFileInfo::exists(u"/proc/%1"_s.arg(id)); });
}

} // namespace

class RomAuditWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void cacheServesWhatDidNotChange();
    void damagedCacheIsIgnored();
    void heldStampsHoldOnlyTheAudit();
    void namesOwedByDeadAdapterAreAskedAgain();
    void verdictsFoundBeforeExitAreKept();
    void silentEmulatorLeavesRowsNotChecked();
    void noEmulatorCallOutlivesTheAudit_data();
    void noEmulatorCallOutlivesTheAudit();
    void theServicesGraceEndsTheAdapter_data();
    void theServicesGraceEndsTheAdapter();

private:
    template <typename T = QWidget> T* find(const QString& name)
    {
        return zendrix::testing::namedChild<T>(m_window.get(), name, m_standIns);
    }
    void openWindow(const QString& adapters, std::chrono::milliseconds silence,
                    std::chrono::milliseconds stopGrace = zendrix::auditStopGrace,
                    zendrix::StampSource stamps = zendrix::readFolderStamps);
    void pick(const QString& folder, const QString& name);
    // The ROM row's verdict (VerdictRole); nothing for none.
    std::optional<zendrix::MachineVerdict> verdictOfRow(const QString& row);
    // Its text; empty for none.
    QString tip(const QString& row);
    // What the ROM row's verdict is; nothing for none.
    std::optional<zendrix::handoff::Verdict> kindOf(const QString& row);
    void waitForAudit();
    // A window whose audit asks the real adapter of galaga.zip, with an emulator that shows its
    // settings and its machines and never answers -verifyroms; `silence` is the window's limit.
    void auditWithSilentEmulator(std::chrono::milliseconds silence);
    // The audit adapters this test process started that are still there.
    QList<qint64> auditAdapters();
    // Waits until no process of the silent emulator runs and no audit adapter is left uncollected.
    void verifyNothingLeft();
    // A window on the ROM folder, the stand-in adapter's emulator picked, audited in `round`;
    // what the stand-in is asked is logged anew.
    void auditInRound(const char* round);

    QWidget m_standIns;
    QTemporaryDir m_folder;
    QString m_roms;
    QString m_cache;
    QString m_previousFolder;
    RecordingServices m_recorded;
    std::unique_ptr<MainWindow> m_window;
};

void RomAuditWindowTest::initTestCase()
{
    QApplication::setApplicationName(u"Zendrix"_s);
    qunsetenv("ZENDRIX_MAME");
    QVERIFY(m_folder.isValid());
    m_roms = m_folder.filePath(u"roms e\u0301 \u0644\u0639\u0628"_s);
    m_cache = m_folder.filePath(u"cache/zendrix"_s);
    QVERIFY(QDir().mkpath(m_roms));
    for (const QString& name : {u"emulators/mame"_s, u"silent/mame"_s})
        writeExecutable(m_folder.filePath(name), u"#!/bin/sh\nexit 0\n"_s);
    // The stand-in adapter logs every name it is asked, and finds each "Incomplete", naming the
    // round that the file "round" holds, so that a verdict tells when it was found; in the rounds
    // "dies" and "hangs" it answers only galaga and, at the end of the first batch, ends or
    // waits for ever.
    writeExecutable(m_folder.filePath(u"adapter/zendrix-mame"_s),
                    u"#!/bin/sh\n"
                    "[ \"$1\" = --audit ] || exit 9\n"
                    "while IFS= read -r name; do\n"
                    "    round=$(cat '%1/round')\n"
                    "    if [ -z \"$name\" ]; then\n"
                    "        [ \"$round\" = dies ] && exit 0\n"
                    "        [ \"$round\" = hangs ] && exec sleep 600\n"
                    "        continue\n"
                    "    fi\n"
                    "    printf '%s\\n' \"$name\" >> '%1/asked'\n"
                    "    case $round in dies | hangs) [ \"$name\" != galaga ] && continue ;; esac\n"
                    "    printf '%s\\tIncomplete: round %s\\n' \"$name\" \"$(cat '%1/round')\"\n"
                    "done\n"_s.arg(m_folder.path()));
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_roms));
}

void RomAuditWindowTest::cleanup()
{
    m_window.reset();
}

void RomAuditWindowTest::openWindow(const QString& adapters, std::chrono::milliseconds silence,
                                    std::chrono::milliseconds stopGrace,
                                    zendrix::StampSource stamps)
{
    m_recorded = {};
    zendrix::PlatformServices services = m_recorded.services();
    services.adapter = adapters;
    services.auditCache = m_cache;
    services.auditSilenceLimit = silence;
    services.auditStopGrace = stopGrace;
    services.auditStamps = std::move(stamps);
    // Long enough for any disk: the window's end keeps what it found.
    services.auditKeepLimit = std::chrono::milliseconds(deadlineMs);
    m_window = std::make_unique<MainWindow>(services);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
}

void RomAuditWindowTest::pick(const QString& folder, const QString& name)
{
    zendrix::testing::openFolder(find<zendrix::DirectoryList>(u"mamedir"_s), folder);
    zendrix::testing::clickFile(find<FileList>(u"mameexec"_s), name);
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
}

std::optional<zendrix::MachineVerdict> RomAuditWindowTest::verdictOfRow(const QString& row)
{
    auto* files = find<FileList>(u"filebrowser"_s);
    const QModelIndexList found = files->model()->match(files->model()->index(0, 0),
                                                        Qt::DisplayRole, row, 1, Qt::MatchExactly);
    if (found.isEmpty())
        qFatal("no ROM row %s", qPrintable(row));
    return zendrix::testing::verdictOf(found.front());
}

QString RomAuditWindowTest::tip(const QString& row)
{
    const std::optional<zendrix::MachineVerdict> told = verdictOfRow(row);
    return told ? told->text : QString();
}

std::optional<zendrix::handoff::Verdict> RomAuditWindowTest::kindOf(const QString& row)
{
    const std::optional<zendrix::MachineVerdict> told = verdictOfRow(row);
    return told ? std::optional(told->verdict) : std::nullopt;
}

void RomAuditWindowTest::waitForAudit()
{
    QVERIFY(QTest::qWaitFor([&] { return m_window->isSettled() && m_window->romAudit()->isDone(); },
                            deadlineMs));
}

void RomAuditWindowTest::auditInRound(const char* round)
{
    m_window.reset();
    writeFile(m_folder.filePath(u"round"_s), round);
    QFile::remove(m_folder.filePath(u"asked"_s));
    openWindow(m_folder.filePath(u"adapter"_s), zendrix::auditAnswerLimit);
    // Nothing is said of the rows before an emulator is picked.
    QCOMPARE(tip(u"galaga.zip"_s), QString());
    pick(m_folder.filePath(u"emulators"_s), u"mame"_s);
    waitForAudit();
}

// A second window on the same folder shows what the first found of the files that did not
// change, from the first paint, and asks only of the file that did.
void RomAuditWindowTest::cacheServesWhatDidNotChange()
{
    for (const QString& name : {u"galaga.zip"_s, u"dkong.7z"_s, u"e\u0301lan.zip"_s})
        writeFile(m_roms + u'/' + name, "one");
    writeFile(m_roms + u"/pong"_s, "one");
    auditInRound("1");
    QCOMPARE(tip(u"galaga.zip"_s), u"Incomplete: round 1"_s);
    QCOMPARE(tip(u"dkong.7z"_s), u"Incomplete: round 1"_s);
    QCOMPARE(tip(u"e\u0301lan.zip"_s), u"Incomplete: round 1"_s);
    // "pong" runs no game: it is not asked of.
    QCOMPARE(tip(u"pong"_s), QString());
    QByteArrayList asked = contentsOf(m_folder.filePath(u"asked"_s)).split('\n');
    std::ranges::sort(asked);
    QCOMPARE(asked, (QByteArrayList{"", "dkong", "e\xcc\x81lan", "galaga"}));

    writeFile(m_roms + u"/dkong.7z"_s, "changed");
    auditInRound("2");
    QCOMPARE(tip(u"galaga.zip"_s), u"Incomplete: round 1"_s);
    QCOMPARE(tip(u"e\u0301lan.zip"_s), u"Incomplete: round 1"_s);
    QCOMPARE(tip(u"dkong.7z"_s), u"Incomplete: round 2"_s);
    QCOMPARE(contentsOf(m_folder.filePath(u"asked"_s)), QByteArray("dkong\n"));

    // The folder shown afresh, nothing changed: nothing is asked.
    QFile::remove(m_folder.filePath(u"asked"_s));
    zendrix::testing::openFolder(find<zendrix::DirectoryList>(u"dirbrowser"_s), m_roms);
    waitForAudit();
    QCOMPARE(tip(u"dkong.7z"_s), u"Incomplete: round 2"_s);
    QCOMPARE(contentsOf(m_folder.filePath(u"asked"_s)), QByteArray());
}

// A cache file that is not one is passed over: every file is asked of again, and the cache is
// written anew.
void RomAuditWindowTest::damagedCacheIsIgnored()
{
    writeFile(m_roms + u"/galaga.zip"_s, "one");
    auditInRound("3");
    m_window.reset();
    const QStringList caches = QDir(m_cache).entryList(QDir::Files);
    QVERIFY(!caches.isEmpty());
    for (const QString& cache : caches)
        writeFile(QDir(m_cache).filePath(cache), "zendrix audit cache 1\n3:abc\x78\x9c junk");

    auditInRound("4");
    QCOMPARE(tip(u"galaga.zip"_s), u"Incomplete: round 4"_s);
    QVERIFY(contentsOf(m_folder.filePath(u"asked"_s)).contains("galaga\n"));

    // Rebuilt: a third window finds it all there.
    auditInRound("5");
    QCOMPARE(tip(u"galaga.zip"_s), u"Incomplete: round 4"_s);
    QCOMPARE(contentsOf(m_folder.filePath(u"asked"_s)), QByteArray());
}

// A look at the ROM folder's files that does not return holds the audit, not the window: the
// other lists still open folders, and once the look returns, the verdicts come.
void RomAuditWindowTest::heldStampsHoldOnlyTheAudit()
{
    writeFile(m_roms + u"/galaga.zip"_s, "one");
    m_window.reset();
    writeFile(m_folder.filePath(u"round"_s), "held");
    QFile::remove(m_folder.filePath(u"asked"_s));
    zendrix::testing::HeldStamps held(QDir::cleanPath(m_roms));
    openWindow(m_folder.filePath(u"adapter"_s), zendrix::auditAnswerLimit, zendrix::auditStopGrace,
               held.source());
    zendrix::testing::openFolder(find<zendrix::DirectoryList>(u"mamedir"_s),
                                 m_folder.filePath(u"emulators"_s));
    zendrix::testing::clickFile(find<FileList>(u"mameexec"_s), u"mame"_s);
    // The stand-in adapter is asked only once the files have been looked at.
    const QString asked = m_folder.filePath(u"asked"_s);
    QVERIFY(held.waitUntilHeld([&] { return QFileInfo::exists(asked); }));

    // The window answers: the emulators' list opens another folder, and shows it.
    zendrix::testing::openFolder(find<zendrix::DirectoryList>(u"mamedir"_s),
                                 m_folder.filePath(u"silent"_s));
    QCOMPARE(find<FileList>(u"mameexec"_s)->folder(), m_folder.filePath(u"silent"_s));
    QCOMPARE(tip(u"galaga.zip"_s), QString());
    QVERIFY(!m_window->isSettled());
    QVERIFY(!QFileInfo::exists(asked));

    held.release();
    waitForAudit();
    QCOMPARE(tip(u"galaga.zip"_s), u"Incomplete: round held"_s);
    QCOMPARE(held.onWindowThread(), 0);
}

// An adapter that ends with names still owed: their rows are "Not checked", which is not kept,
// so that the next window asks of them again, and only of them.
void RomAuditWindowTest::namesOwedByDeadAdapterAreAskedAgain()
{
    writeFile(m_roms + u"/galaga.zip"_s, "dies round");
    writeFile(m_roms + u"/dkong.7z"_s, "dies round");
    auditInRound("dies");
    QCOMPARE(tip(u"galaga.zip"_s), u"Incomplete: round dies"_s);
    QCOMPARE(tip(u"dkong.7z"_s), u"Not checked: the emulator did not answer"_s);
    QCOMPARE(kindOf(u"dkong.7z"_s), zendrix::handoff::Verdict::NotChecked);
    QByteArrayList asked = contentsOf(m_folder.filePath(u"asked"_s)).split('\n');
    std::ranges::sort(asked);
    QCOMPARE(asked, (QByteArrayList{"", "dkong", "galaga"}));

    auditInRound("6");
    QCOMPARE(tip(u"galaga.zip"_s), u"Incomplete: round dies"_s);
    QCOMPARE(tip(u"dkong.7z"_s), u"Incomplete: round 6"_s);
    QCOMPARE(contentsOf(m_folder.filePath(u"asked"_s)), QByteArray("dkong\n"));
}

// Exit in mid-audit keeps the verdicts already found: the next window shows them without
// asking, and asks only of the names that were owed.
void RomAuditWindowTest::verdictsFoundBeforeExitAreKept()
{
    writeFile(m_roms + u"/galaga.zip"_s, "hangs round");
    writeFile(m_roms + u"/dkong.7z"_s, "hangs round");
    m_window.reset();
    writeFile(m_folder.filePath(u"round"_s), "hangs");
    QFile::remove(m_folder.filePath(u"asked"_s));
    openWindow(m_folder.filePath(u"adapter"_s), zendrix::auditAnswerLimit);
    pick(m_folder.filePath(u"emulators"_s), u"mame"_s);
    zendrix::testing::waitUntil(
        [&] { return tip(u"galaga.zip"_s) == u"Incomplete: round hangs"_s; });
    QCOMPARE(tip(u"galaga.zip"_s), u"Incomplete: round hangs"_s);
    QCOMPARE(tip(u"dkong.7z"_s), u"Checking"_s);
    QCOMPARE(kindOf(u"dkong.7z"_s), zendrix::handoff::Verdict::Checking);
    QVERIFY(!m_window->romAudit()->isDone());
    m_window->close();
    m_window.reset();

    auditInRound("7");
    QCOMPARE(tip(u"galaga.zip"_s), u"Incomplete: round hangs"_s);
    QCOMPARE(tip(u"dkong.7z"_s), u"Incomplete: round 7"_s);
    QCOMPARE(contentsOf(m_folder.filePath(u"asked"_s)), QByteArray("dkong\n"));
}

void RomAuditWindowTest::auditWithSilentEmulator(std::chrono::milliseconds silence)
{
    const QString adapters = m_folder.filePath(u"real"_s);
    QVERIFY(QDir().mkpath(adapters));
    QFile::remove(adapters + u"/zendrix-mame"_s);
    QVERIFY(QFile::link(QString::fromUtf8(ZENDRIX_MAME_ADAPTER), adapters + u"/zendrix-mame"_s));
    // The call of -verifyroms waits in a process of its own, which its path names.
    QFile::remove(m_folder.filePath(u"silent/nap"_s));
    QVERIFY(QFile::link(u"/bin/sleep"_s, m_folder.filePath(u"silent/nap"_s)));
    writeExecutable(m_folder.filePath(u"silent/mame"_s),
                    u"#!/bin/sh\n"
                    "case \"$1\" in\n"
                    "-showconfig) cat '%1'; exit 0 ;;\n"
                    "-listfull) exit 0 ;;\n"
                    "esac\n"
                    "\"${0%/*}/nap\" 600\n"_s.arg(QString::fromUtf8(ZENDRIX_SHOWCONFIG)));
    writeFile(m_roms + u"/galaga.zip"_s, "one");
    writeFile(m_roms + u"/my game.zip"_s, "one");
    openWindow(adapters, silence);
    pick(m_folder.filePath(u"silent"_s), u"mame"_s);
}

QList<qint64> RomAuditWindowTest::auditAdapters()
{
    QList<qint64> adapters;
    const QString adapter = m_folder.filePath(u"real/zendrix-mame"_s);
    for (const QString& child : zendrix::testing::childProcesses()) {
        const QString id = child.section(u' ', 0, 0);
        if (contentsOf(u"/proc/"_s + id + u"/cmdline"_s).startsWith(zendrix::encodeName(adapter)))
            adapters.append(id.toLongLong());
    }
    return adapters;
}

void RomAuditWindowTest::verifyNothingLeft()
{
    const QString silent = m_folder.filePath(u"silent/"_s);
    if (QTest::qWaitFor([&] { return processesNaming(silent).isEmpty(); }, deadlineMs))
        return;
    // Left behind: ended here, so that the cases after this one start afresh.
    const QStringList left = processesNaming(silent);
    for (const QString& process : left)
        ::kill(pid_t(process.section(u' ', 0, 0).toLongLong()), SIGKILL);
    QFAIL(qPrintable(u"left running: "_s + left.join(u"; "_s)));
}

// The real adapter with an emulator that shows its settings and then never answers: the window
// works on, and once the audit has been silent too long, its rows are "Not checked", and the
// call under way is ended with the adapter.
void RomAuditWindowTest::silentEmulatorLeavesRowsNotChecked()
{
    auditWithSilentEmulator(std::chrono::milliseconds(500));
    zendrix::testing::clickFile(find<FileList>(u"filebrowser"_s), u"galaga.zip"_s);
    find<QPushButton>(u"Showconfig"_s)->click();
    QCOMPARE(m_recorded.messages.size(), 1);
    QVERIFY(m_recorded.messages.front().startsWith(u"mame galaga "_s));
    waitForAudit();
    QCOMPARE(tip(u"galaga.zip"_s), u"Not checked: the emulator did not answer"_s);
    QCOMPARE(kindOf(u"galaga.zip"_s), zendrix::handoff::Verdict::NotChecked);
    QCOMPARE(kindOf(u"my game.zip"_s), zendrix::handoff::Verdict::Unknown);
    // A name with a space is no machine's: the adapter tells so without asking the emulator.
    QCOMPARE(tip(u"my game.zip"_s), u"Unknown: the emulator knows no such game."_s);
    verifyNothingLeft();
    QVERIFY(QTest::qWaitFor([&] { return auditAdapters().isEmpty(); }, deadlineMs));
}

void RomAuditWindowTest::noEmulatorCallOutlivesTheAudit_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("a new folder") << u"folder"_s;
    QTest::newRow("a new pick") << u"pick"_s;
    QTest::newRow("Exit") << u"exit"_s;
    QTest::newRow("Exit just after the window gave up") << u"give up, exit"_s;
}

// However the audit ends while the emulator's call runs, the call and what it started end too,
// and the adapter is collected; Exit does so without waiting for it.
void RomAuditWindowTest::noEmulatorCallOutlivesTheAudit()
{
    QFETCH(QString, end);
    const bool givesUp = end.startsWith(u"give up"_s);
    auditWithSilentEmulator(givesUp ? std::chrono::milliseconds(500) : zendrix::auditAnswerLimit);
    const QString silent = m_folder.filePath(u"silent/"_s);
    if (givesUp) {
        waitForAudit();
        QCOMPARE(tip(u"galaga.zip"_s), u"Not checked: the emulator did not answer"_s);
    } else {
        QVERIFY(QTest::qWaitFor([&] { return !processesNaming(silent + u"nap"_s).isEmpty(); },
                                deadlineMs));
    }
    const QList<qint64> adapters = auditAdapters();
    if (end == u"folder"_s) {
        // A folder of no game: nothing more is asked of the emulator.
        const QString empty = m_roms + u"/empty"_s;
        QVERIFY(QDir().mkpath(empty));
        zendrix::testing::openFolder(find<zendrix::DirectoryList>(u"dirbrowser"_s), empty);
    } else if (end == u"pick"_s) {
        pick(m_folder.filePath(u"emulators"_s), u"mame"_s);
    } else {
        m_window->close();
        m_window.reset();
    }
    verifyNothingLeft();
    QVERIFY(QTest::qWaitFor([&] { return !anyLeft(adapters); }, deadlineMs));
}

void RomAuditWindowTest::theServicesGraceEndsTheAdapter_data()
{
    QTest::addColumn<int>("graceMs");
    // Whether the adapter was sent a termination before it was killed.
    QTest::addColumn<bool>("terminated");
    QTest::newRow("no grace: killed at once") << 0 << false;
    QTest::newRow("a short grace: a termination, then killed") << 100 << true;
}

// An adapter that ignores a termination: closing the window ends it with the grace its services
// give, the termination first unless there is none, and it is collected.
void RomAuditWindowTest::theServicesGraceEndsTheAdapter()
{
    QFETCH(int, graceMs);
    QFETCH(bool, terminated);
    const QString adapter = m_folder.filePath(u"stubborn/zendrix-mame"_s);
    QFile::remove(adapter + u".id"_s);
    QFile::remove(adapter + u".terminated"_s);
    writeExecutable(adapter, u"#!/bin/sh\n"
                             "[ \"$1\" = --audit ] || exit 9\n"
                             "trap 'echo > \"$0.terminated\"' TERM\n"
                             "echo $$ > \"$0.part\" && mv \"$0.part\" \"$0.id\"\n"
                             "while :; do sleep 1 & wait $!; done\n"_s);
    writeFile(m_roms + u"/galaga.zip"_s, "one");
    openWindow(m_folder.filePath(u"stubborn"_s), zendrix::auditAnswerLimit,
               std::chrono::milliseconds(graceMs));
    pick(m_folder.filePath(u"emulators"_s), u"mame"_s);
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(adapter + u".id"_s); }, deadlineMs));
    const qint64 id = contentsOf(adapter + u".id"_s).trimmed().toLongLong();
    QVERIFY(id > 0);
    m_window.reset();
    QVERIFY(QTest::qWaitFor([&] { return !anyLeft({id}); }, deadlineMs));
    // Gone, it writes nothing more.
    QCOMPARE(QFile::exists(adapter + u".terminated"_s), terminated);
}

QTEST_MAIN(RomAuditWindowTest)
#include "tst_rom_audit.moc"
