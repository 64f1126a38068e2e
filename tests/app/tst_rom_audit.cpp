// SPDX-License-Identifier: GPL-3.0-or-later
// The ROM rows' verdicts through the window: what the audit is asked, what the cache keeps
// between two windows, a cache that is damaged, and an emulator that never answers.

#include "app/main_window.h"
#include "app/rom_audit.h"
#include "browse/directory_list.h"
#include "browse/file_list.h"
#include "tests/support/deadline.h"
#include "tests/support/list_steps.h"
#include "tests/support/named_child.h"
#include "tests/support/recording_services.h"
#include "tests/support/settling.h"
#include "tests/support/test_files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using zendrix::FileList;
using zendrix::MainWindow;
using zendrix::testing::contentsOf;
using zendrix::testing::deadlineMs;
using zendrix::testing::RecordingServices;
using zendrix::testing::writeExecutable;
using zendrix::testing::writeFile;

class RomAuditWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void cacheServesWhatDidNotChange();
    void damagedCacheIsIgnored();
    void silentEmulatorLeavesRowsNotChecked();

private:
    template <typename T = QWidget> T* find(const QString& name)
    {
        return zendrix::testing::namedChild<T>(m_window.get(), name, m_standIns);
    }
    void openWindow(const QString& adapters, std::chrono::milliseconds silence);
    void pick(const QString& folder, const QString& name);
    QString tip(const QString& row);
    void waitForAudit();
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
    // round that the file "round" holds, so that a verdict tells when it was found.
    writeExecutable(m_folder.filePath(u"adapter/zendrix-mame"_s),
                    u"#!/bin/sh\n"
                    "[ \"$1\" = --audit ] || exit 9\n"
                    "while IFS= read -r name; do\n"
                    "    [ -z \"$name\" ] && continue\n"
                    "    printf '%s\\n' \"$name\" >> '%1/asked'\n"
                    "    printf '%s\\tIncomplete: round %s\\n' \"$name\" \"$(cat '%1/round')\"\n"
                    "done\n"_s.arg(m_folder.path()));
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_roms));
}

void RomAuditWindowTest::cleanup()
{
    m_window.reset();
}

void RomAuditWindowTest::openWindow(const QString& adapters, std::chrono::milliseconds silence)
{
    m_recorded = {};
    zendrix::PlatformServices services = m_recorded.services();
    services.adapter = adapters;
    services.auditCache = m_cache;
    services.auditSilenceLimit = silence;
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

QString RomAuditWindowTest::tip(const QString& row)
{
    auto* files = find<FileList>(u"filebrowser"_s);
    const QModelIndexList found = files->model()->match(files->model()->index(0, 0),
                                                        Qt::DisplayRole, row, 1, Qt::MatchExactly);
    if (found.isEmpty())
        qFatal("no ROM row %s", qPrintable(row));
    return found.front().data(Qt::ToolTipRole).toString();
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

// The real adapter with an emulator that shows its settings and then never answers: the window
// works on, and once the audit has been silent too long, its rows are "Not checked".
void RomAuditWindowTest::silentEmulatorLeavesRowsNotChecked()
{
    const QString adapters = m_folder.filePath(u"real"_s);
    QVERIFY(QDir().mkpath(adapters));
    QFile::remove(adapters + u"/zendrix-mame"_s);
    QVERIFY(QFile::link(QString::fromUtf8(ZENDRIX_MAME_ADAPTER), adapters + u"/zendrix-mame"_s));
    writeExecutable(m_folder.filePath(u"silent/mame"_s),
                    u"#!/bin/sh\n"
                    "if [ \"$1\" = -showconfig ]; then cat '%1'; exit 0; fi\n"
                    "exec sleep 600\n"_s.arg(QString::fromUtf8(ZENDRIX_SHOWCONFIG)));
    writeFile(m_roms + u"/galaga.zip"_s, "one");
    writeFile(m_roms + u"/my game.zip"_s, "one");
    openWindow(adapters, std::chrono::milliseconds(500));
    pick(m_folder.filePath(u"silent"_s), u"mame"_s);
    zendrix::testing::clickFile(find<FileList>(u"filebrowser"_s), u"galaga.zip"_s);
    find<QPushButton>(u"Showconfig"_s)->click();
    QCOMPARE(m_recorded.messages.size(), 1);
    QVERIFY(m_recorded.messages.front().startsWith(u"mame galaga "_s));
    waitForAudit();
    QCOMPARE(tip(u"galaga.zip"_s), u"Not checked: the emulator did not answer"_s);
    // A name with a space is no machine's: the adapter tells so without asking the emulator.
    QCOMPARE(tip(u"my game.zip"_s), u"Unknown: the emulator knows no such game."_s);
}

QTEST_MAIN(RomAuditWindowTest)
#include "tst_rom_audit.moc"
