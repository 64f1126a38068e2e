// SPDX-License-Identifier: GPL-3.0-or-later
// The machines' titles kept in the cache, through the window: the first pick of an emulator asks
// its adapter and keeps the answer, a later window shows it without asking, and a cache that no
// longer fits its emulator, or is none at all, is passed over and written anew.

#include "app/main_window.h"
#include "app/rom_audit.h"
#include "browse/directory_list.h"
#include "browse/file_list.h"
#include "tests/support/deadline.h"
#include "tests/support/list_steps.h"
#include "tests/support/named_child.h"
#include "tests/support/recording_services.h"
#include "tests/support/row_roles.h"
#include "tests/support/settling.h"
#include "tests/support/test_files.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using zendrix::FileList;
using zendrix::MainWindow;
using zendrix::handoff::Verdict;
using zendrix::testing::contentsOf;
using zendrix::testing::deadlineMs;
using zendrix::testing::RecordingServices;
using zendrix::testing::writeExecutable;
using zendrix::testing::writeFile;

namespace {

// What a change does to the files of round one before round two.
struct Change
{
    // The test's folder, and the titles cache files of mame and mame64.
    std::function<void(const QString& folder, const QString& mameCache, const QString& otherCache)>
        apply;
};

} // namespace

Q_DECLARE_METATYPE(Change)

class TitlesCacheTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void keptAndShownWithoutAsking();
    void staleOrForeignCacheIsAskedAgain_data();
    void staleOrForeignCacheIsAskedAgain();

private:
    template <typename T = QWidget> T* find(const QString& name)
    {
        return zendrix::testing::namedChild<T>(m_window.get(), name, m_standIns);
    }
    // A window with this cache folder, in the round that the stand-in's titles name; what the
    // stand-in is asked is logged anew.
    void openWindow(const QString& cache, const char* round);
    // The round that the stand-in's titles name from now on.
    void setRound(const char* round);
    void pick(const QString& name);
    QModelIndex romRow(const QString& row);
    // The ROM row's title (TitleRole); empty for none.
    QString title(const QString& row);
    // Waits until the ROM row's title is `text` and its verdict "Ready"; false at the deadline.
    bool waitForTitle(const QString& row, const QString& text);
    QStringList titlesCaches(const QString& cache) const;
    int asked() const;

    QWidget m_standIns;
    QTemporaryDir m_folder;
    QString m_roms;
    QString m_previousFolder;
    RecordingServices m_recorded;
    std::unique_ptr<MainWindow> m_window;
};

void TitlesCacheTest::initTestCase()
{
    QApplication::setApplicationName(u"Zendrix"_s);
    qunsetenv("ZENDRIX_MAME");
    QVERIFY(m_folder.isValid());
    m_roms = m_folder.filePath(u"roms e\u0301 \u0644\u0639\u0628"_s);
    QVERIFY(QDir().mkpath(m_roms));
    writeFile(m_roms + u"/pong.zip"_s, "");
    writeFile(m_roms + u"/e\u0301lan.zip"_s, "");
    for (const QString& name : {u"emulators/mame"_s, u"emulators/mame64"_s})
        writeExecutable(m_folder.filePath(name), u"#!/bin/sh\nexit 0\n"_s);
    // The stand-in adapter writes a line to "asked" at each request for the titles, and answers
    // with titles that name the round that the file "round" holds, so that a title tells when it
    // was asked for. It finds every name it is asked to audit "Ready".
    writeExecutable(
        m_folder.filePath(u"adapter/zendrix-mame"_s),
        u"#!/bin/sh\n"
        "if [ \"$1\" = --audit ]; then\n"
        "    while IFS= read -r name; do [ -z \"$name\" ] || printf '%s\\tReady\\n' \"$name\"; "
        "done\n"
        "    exit 0\n"
        "fi\n"
        "[ \"$1\" = --titles ] || exit 9\n"
        "echo \"$ZENDRIX_MAME\" >> '%1/asked'\n"
        "round=$(cat '%1/round')\n"
        "printf 'pong\\tPong %s\\n' \"$round\"\n"
        "printf 'e\\314\\201lan\\t\\303\\211lan \\331\\204\\330\\271\\330\\250 %s\\n' \"$round\"\n"_s
            .arg(m_folder.path()));
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_roms));
}

void TitlesCacheTest::cleanup()
{
    m_window.reset();
}

void TitlesCacheTest::openWindow(const QString& cache, const char* round)
{
    m_window.reset();
    setRound(round);
    QFile::remove(m_folder.filePath(u"asked"_s));
    m_recorded = {};
    zendrix::PlatformServices services = m_recorded.services();
    services.adapter = m_folder.filePath(u"adapter"_s);
    services.auditCache = cache;
    m_window = std::make_unique<MainWindow>(services);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
}

void TitlesCacheTest::setRound(const char* round)
{
    writeFile(m_folder.filePath(u"round"_s), round);
}

void TitlesCacheTest::pick(const QString& name)
{
    auto* folders = find<zendrix::DirectoryList>(u"mamedir"_s);
    const QString emulators = m_folder.filePath(u"emulators"_s);
    if (folders->path() != emulators)
        zendrix::testing::openFolder(folders, emulators);
    zendrix::testing::clickFile(find<FileList>(u"mameexec"_s), name);
    // The pick's check, and the cache's read, run off the window's thread.
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
}

QModelIndex TitlesCacheTest::romRow(const QString& row)
{
    auto* files = find<FileList>(u"filebrowser"_s);
    const QModelIndexList found = files->model()->match(files->model()->index(0, 0),
                                                        Qt::DisplayRole, row, 1, Qt::MatchExactly);
    if (found.isEmpty())
        qFatal("no ROM row %s", qPrintable(row));
    return found.front();
}

QString TitlesCacheTest::title(const QString& row)
{
    return zendrix::testing::titleOf(romRow(row));
}

bool TitlesCacheTest::waitForTitle(const QString& row, const QString& text)
{
    // Once shown, the answer is written on the work queue: settled, it is written. The stand-in
    // audit's verdict comes too.
    return QTest::qWaitFor(
        [&] {
            const auto verdict = zendrix::testing::verdictOf(romRow(row));
            return title(row) == text && verdict && verdict->verdict == Verdict::Ready &&
                   m_window->isSettled();
        },
        deadlineMs);
}

QStringList TitlesCacheTest::titlesCaches(const QString& cache) const
{
    return QDir(cache).entryList({u"titles-*"_s}, QDir::Files, QDir::Name);
}

int TitlesCacheTest::asked() const
{
    return int(contentsOf(m_folder.filePath(u"asked"_s)).count('\n'));
}

// The first pick asks and keeps the answer; a second window on the same cache folder shows the
// kept titles as soon as the pick is checked, and asks nothing.
void TitlesCacheTest::keptAndShownWithoutAsking()
{
    QTemporaryDir cache;
    QVERIFY(cache.isValid());
    const QString folder = cache.filePath(u"zendrix"_s);
    openWindow(folder, "1");
    QCOMPARE(title(u"pong.zip"_s), QString());
    pick(u"mame"_s);
    QVERIFY(waitForTitle(u"pong.zip"_s, u"Pong 1"_s));
    QCOMPARE(title(u"e\u0301lan.zip"_s), u"\u00c9lan \u0644\u0639\u0628 1"_s);
    QCOMPARE(asked(), 1);
    QCOMPARE(titlesCaches(folder).size(), 1);

    openWindow(folder, "2");
    pick(u"mame"_s);
    // The titles came with the pick's check, before any verdict.
    QVERIFY(title(u"pong.zip"_s).startsWith(u"Pong 1"_s));
    QVERIFY(waitForTitle(u"e\u0301lan.zip"_s, u"\u00c9lan \u0644\u0639\u0628 1"_s));
    QCOMPARE(asked(), 0);

    // Each emulator has titles of its own: mame64 is asked, and mame's stay kept.
    pick(u"mame64"_s);
    QVERIFY(waitForTitle(u"pong.zip"_s, u"Pong 2"_s));
    QCOMPARE(asked(), 1);
    QCOMPARE(titlesCaches(folder).size(), 2);
    pick(u"mame"_s);
    QCOMPARE(title(u"pong.zip"_s), u"Pong 1"_s);
    QCOMPARE(asked(), 1);
}

void TitlesCacheTest::staleOrForeignCacheIsAskedAgain_data()
{
    QTest::addColumn<Change>("change");
    const auto touch = [](const QString& path) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(-3600),
                                 QFileDevice::FileModificationTime));
    };
    QTest::newRow("emulator's size changed") << Change{[](const QString& folder, auto&, auto&) {
        QFile file(folder + u"/emulators/mame"_s);
        QVERIFY(file.open(QIODevice::Append));
        file.write("# a newer build\n");
    }};
    QTest::newRow("emulator's modification time changed")
        << Change{[touch](const QString& folder, auto&, auto&) {
               touch(folder + u"/emulators/mame"_s);
           }};
    QTest::newRow("adapter's modification time changed")
        << Change{[touch](const QString& folder, auto&, auto&) {
               touch(folder + u"/adapter/zendrix-mame"_s);
           }};
    QTest::newRow("damaged") << Change{[](auto&, const QString& mameCache, auto&) {
        QByteArray bytes = contentsOf(mameCache);
        QVERIFY(bytes.size() > 40);
        bytes[bytes.size() - 10] = char(bytes[bytes.size() - 10] ^ 0x55);
        writeFile(mameCache, bytes);
    }};
    QTest::newRow("cut short") << Change{[](auto&, const QString& mameCache, auto&) {
        writeFile(mameCache, contentsOf(mameCache).chopped(8));
    }};
    QTest::newRow("not a cache") << Change{[](auto&, const QString& mameCache, auto&) {
        writeFile(mameCache, "zendrix titles cache 2\n3:abc2\n\x78\x9c junk");
    }};
    QTest::newRow("another version") << Change{[](auto&, const QString& mameCache, auto&) {
        QByteArray bytes = contentsOf(mameCache);
        QVERIFY(bytes.startsWith("zendrix titles cache 2\n"));
        bytes[21] = '1';
        writeFile(mameCache, bytes);
    }};
    QTest::newRow("another emulator's")
        << Change{[](auto&, const QString& mameCache, const QString& otherCache) {
               writeFile(mameCache, contentsOf(otherCache));
           }};
}

// Round one keeps mame64's titles, then mame's; after the change, round two asks mame's adapter
// again and shows and keeps its new answer, which round three shows without asking.
void TitlesCacheTest::staleOrForeignCacheIsAskedAgain()
{
    QFETCH(Change, change);
    QTemporaryDir cache;
    QVERIFY(cache.isValid());
    const QString folder = cache.filePath(u"zendrix"_s);
    openWindow(folder, "0");
    pick(u"mame64"_s);
    QVERIFY(waitForTitle(u"pong.zip"_s, u"Pong 0"_s));
    const QStringList other = titlesCaches(folder);
    QCOMPARE(other.size(), 1);
    // mame64's titles stay shown until mame's answer replaces them, and mame's audit may answer
    // first: only titles of another round tell that mame's answer has come.
    setRound("1");
    pick(u"mame"_s);
    QVERIFY(waitForTitle(u"pong.zip"_s, u"Pong 1"_s));
    QStringList mame = titlesCaches(folder);
    mame.removeOne(other.front());
    QCOMPARE(mame.size(), 1);
    QCOMPARE(asked(), 2);
    m_window.reset();
    const QString mameCache = QDir(folder).filePath(mame.front());
    change.apply(m_folder.path(), mameCache, QDir(folder).filePath(other.front()));
    if (QTest::currentTestFailed())
        return;

    openWindow(folder, "2");
    pick(u"mame"_s);
    // Kept titles would be shown with the pick's check: these are never shown.
    QVERIFY(!title(u"pong.zip"_s).startsWith(u"Pong 1"_s));
    QVERIFY(waitForTitle(u"pong.zip"_s, u"Pong 2"_s));
    QCOMPARE(title(u"e\u0301lan.zip"_s), u"\u00c9lan \u0644\u0639\u0628 2"_s);
    QCOMPARE(contentsOf(m_folder.filePath(u"asked"_s)),
             (m_folder.filePath(u"emulators/mame"_s) + u'\n').toUtf8());

    openWindow(folder, "3");
    pick(u"mame"_s);
    QCOMPARE(title(u"pong.zip"_s), u"Pong 2"_s);
    QCOMPARE(asked(), 0);
}

QTEST_MAIN(TitlesCacheTest)
#include "tst_titles_cache.moc"
