// SPDX-License-Identifier: GPL-3.0-or-later
// The ROM list's titles, through the window: picking an emulator that the adapter speaks for asks
// it once, in the background, and the ROM rows show the titles, each row's verdict on the line
// after; with Debian's emulator where it is installed, and with stand-in adapters that answer, or
// never answer, as told.

#include "app/main_window.h"
#include "app/rom_audit.h"
#include "browse/directory_list.h"
#include "browse/file_list.h"
#include "tests/support/child_processes.h"
#include "tests/support/deadline.h"
#include "tests/support/list_steps.h"
#include "tests/support/named_child.h"
#include "tests/support/recording_services.h"
#include "tests/support/row_roles.h"
#include "tests/support/settling.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <memory>

#include <cerrno>
#include <csignal>

using namespace Qt::StringLiterals;
using zendrix::FileList;
using zendrix::MainWindow;
using zendrix::handoff::Verdict;
using zendrix::testing::deadlineMs;
using zendrix::testing::processEnded;
using zendrix::testing::RecordingServices;

namespace {

const QString realEmulator = u"/usr/games/mame"_s;

void writeExecutable(const QString& path, const QString& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

zendrix::MachineVerdict ready(const QByteArray& machine)
{
    return {machine, Verdict::Ready, u"Ready"_s};
}

} // namespace

class MachineTitlesWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void realEmulatorsTitles();
    void askedOncePerPickAndOnlyForItsEmulators();
    void requestThatHangs();

private:
    template <typename T = QWidget> T* find(const QString& name)
    {
        return zendrix::testing::namedChild<T>(m_window.get(), name, m_standIns);
    }
    // Opens the window with the adapters of the folder `adapters`.
    void openWindow(const QString& adapters);
    // Picks the emulator `name` in `folder`, as a click on its row does.
    void pick(const QString& folder, const QString& name);
    void selectRom(const QString& name);
    QModelIndex romRow(const QString& name);
    QVariant romData(const QString& name, int role);
    // The row's TitleRole and VerdictRole.
    QString romTitle(const QString& name) { return zendrix::testing::titleOf(romRow(name)); }
    std::optional<zendrix::MachineVerdict> romVerdict(const QString& name)
    {
        return zendrix::testing::verdictOf(romRow(name));
    }
    // Whether pong.zip's row has this title and the stand-in audit's "Ready".
    bool shows(const QString& pongTitle)
    {
        return romTitle(u"pong.zip"_s) == pongTitle && romVerdict(u"pong.zip"_s) == ready("pong");
    }
    QStringList requests() const;
    // The adapter's and its child's process ids, once the hanging stand-in has written them.
    QList<qint64> hangingIds() const;

    QWidget m_standIns;
    QTemporaryDir m_folder;
    QString m_previousFolder;
    RecordingServices m_recorded;
    std::unique_ptr<MainWindow> m_window;
};

void MachineTitlesWindowTest::initTestCase()
{
    QApplication::setApplicationName(u"Zendrix"_s);
    qunsetenv("ZENDRIX_MAME");
    QVERIFY(m_folder.isValid());
    QDir root(m_folder.path());
    for (const QString& folder : {u"roms"_s, u"emulators"_s, u"hang"_s, u"adapter"_s, u"home"_s})
        QVERIFY(root.mkpath(folder));
    // The real emulator's own ROM folders are in a home of nothing else.
    qputenv("HOME", QFile::encodeName(root.filePath(u"home"_s)));
    // The window opens on the ROM folder, the current folder.
    for (const QString& name : {u"pong.zip"_s, u"pacman.7z"_s, u"nosuchgame.zip"_s, u"pong"_s,
                                u"pong.zip.bak"_s, u"xpong.zip"_s}) {
        QFile file(m_folder.filePath(u"roms/"_s + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Emulators that these tests never start: the adapter is asked, not they.
    for (const QString& name :
         {u"emulators/mame"_s, u"emulators/mame64"_s, u"emulators/other"_s, u"hang/mame"_s})
        writeExecutable(m_folder.filePath(name), u"#!/bin/sh\nexit 0\n"_s);
    // The stand-in adapter writes the emulator it is to ask into its log, one request a line
    // (ZENDRIX_MAME, which the window's own environment does not set), then lists two machines
    // whose titles name that emulator. For the emulator of hang/ it writes its own process id and
    // its child's, then never answers. Asked to audit, it finds every name "Ready".
    writeExecutable(
        m_folder.filePath(u"adapter/zendrix-mame"_s),
        u"#!/bin/sh\n"
        "if [ \"$1\" = --audit ]; then\n"
        "    while IFS= read -r name; do [ -z \"$name\" ] || printf '%s\\tReady\\n' \"$name\"; "
        "done\n"
        "    exit 0\n"
        "fi\n"
        "[ \"$1\" = --titles ] || exit 9\n"
        "echo \"mame=$ZENDRIX_MAME\" >> '%1/requests'\n"
        "case \"$ZENDRIX_MAME\" in\n"
        "*/hang/mame)\n"
        "    /bin/sleep 600 &\n"
        "    echo \"$$ $!\" > '%1/ids.part' && /bin/mv '%1/ids.part' '%1/ids'\n"
        "    wait\n"
        "    exit 0;;\n"
        "esac\n"
        "name=${ZENDRIX_MAME##*/}\n"
        "printf 'pong\\tStand-in Pong (%s)\\n' \"$name\"\n"
        "printf 'pacman\\tPac-Man e\\314\\201 \\331\\205\\330\\247\\331\\203 (%s)\\n' \"$name\"\n"_s
            .arg(m_folder.path()));
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_folder.filePath(u"roms"_s)));
}

void MachineTitlesWindowTest::init()
{
    QFile::remove(m_folder.filePath(u"requests"_s));
    QFile::remove(m_folder.filePath(u"ids"_s));
}

void MachineTitlesWindowTest::cleanup()
{
    m_window.reset();
}

void MachineTitlesWindowTest::openWindow(const QString& adapters)
{
    m_recorded = {};
    zendrix::PlatformServices services = m_recorded.services();
    services.adapter = adapters;
    m_window = std::make_unique<MainWindow>(services);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
}

void MachineTitlesWindowTest::pick(const QString& folder, const QString& name)
{
    auto* folders = find<zendrix::DirectoryList>(u"mamedir"_s);
    if (folders->path() != folder)
        zendrix::testing::openFolder(folders, folder);
    zendrix::testing::clickFile(find<FileList>(u"mameexec"_s), name);
    // Whether the pick goes through the adapter is checked off the window's thread.
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
}

QModelIndex MachineTitlesWindowTest::romRow(const QString& name)
{
    auto* files = find<FileList>(u"filebrowser"_s);
    const QModelIndexList found = files->model()->match(files->model()->index(0, 0),
                                                        Qt::DisplayRole, name, 1, Qt::MatchExactly);
    return found.isEmpty() ? QModelIndex() : found.front();
}

void MachineTitlesWindowTest::selectRom(const QString& name)
{
    auto* files = find<FileList>(u"filebrowser"_s);
    const QModelIndex row = romRow(name);
    QVERIFY2(row.isValid(), qPrintable(name));
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualRect(row).center());
    QCOMPARE(files->selectedFileName(), name);
}

QVariant MachineTitlesWindowTest::romData(const QString& name, int role)
{
    const QModelIndex row = romRow(name);
    if (!row.isValid())
        qFatal("no ROM row %s", qPrintable(name));
    return row.data(role);
}

QStringList MachineTitlesWindowTest::requests() const
{
    QFile log(m_folder.filePath(u"requests"_s));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QList<qint64> MachineTitlesWindowTest::hangingIds() const
{
    QFile file(m_folder.filePath(u"ids"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<qint64> ids;
    for (const QByteArray& word : file.readAll().simplified().split(' '))
        ids.append(word.toLongLong());
    return ids;
}

void MachineTitlesWindowTest::realEmulatorsTitles()
{
    if (!QFile::exists(realEmulator))
        QSKIP("Debian's emulator is not installed");
    openWindow(QFileInfo(QString::fromUtf8(ZENDRIX_MAME_ADAPTER)).path());
    auto* roms = find<FileList>(u"filebrowser"_s);
    const QStringList rows = roms->fileNames();
    selectRom(u"nosuchgame.zip"_s);
    QCOMPARE(romTitle(u"pong.zip"_s), QString());
    QVERIFY(!romVerdict(u"pong.zip"_s));

    pick(u"/usr/games"_s, u"mame"_s);
    const zendrix::ControlReadings picked = m_window->readControls();
    const QString pong = u"Pong (Rev E) [TTL]\nReady"_s;
    QVERIFY(QTest::qWaitFor([&] { return romTitle(u"pong.zip"_s) == u"Pong (Rev E) [TTL]"_s; },
                            deadlineMs));
    QVERIFY(QTest::qWaitFor([&] { return m_window->romAudit()->isDone(); }, deadlineMs));
    QCOMPARE(romVerdict(u"pong.zip"_s), ready("pong"));
    QCOMPARE(romData(u"pong.zip"_s, Qt::AccessibleDescriptionRole).toString(), pong);
    QCOMPARE(romTitle(u"pacman.7z"_s), u"Pac-Man (Midway)"_s);
    QCOMPARE(romVerdict(u"pacman.7z"_s),
             (zendrix::MachineVerdict{"pacman", Verdict::Unreadable,
                                      u"Unreadable: pacman.7z is not a readable 7z archive."_s}));
    // "pong" has four characters: Start Game runs no game of it, so it has neither.
    QCOMPARE(romTitle(u"pong"_s), QString());
    QVERIFY(!romVerdict(u"pong"_s));
    QCOMPARE(romData(u"pong"_s, Qt::AccessibleDescriptionRole), QVariant());
    // Start Game runs "pong.zip" of "pong.zip.bak", which the emulator does not know.
    const QList<std::pair<QString, QByteArray>> unknowns{{u"nosuchgame.zip"_s, "nosuchgame"},
                                                         {u"pong.zip.bak"_s, "pong.zip"},
                                                         {u"xpong.zip"_s, "xpong"}};
    for (const auto& [unknown, machine] : unknowns) {
        QCOMPARE(romTitle(unknown), QString());
        QCOMPARE(romVerdict(unknown),
                 (zendrix::MachineVerdict{machine, Verdict::Unknown,
                                          u"Unknown: the emulator knows no such game."_s}));
        QCOMPARE(romData(unknown, Qt::AccessibleDescriptionRole).toString(),
                 u"Unknown: the emulator knows no such game."_s);
    }

    // A screen reader hears the title as the row's description.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(roms);
    QVERIFY(list);
    const int pongRow = int(rows.indexOf(u"pong.zip"_s));
    QAccessibleInterface* pongItem = list->child(pongRow);
    QVERIFY(pongItem);
    QCOMPARE(pongItem->text(QAccessible::Name), u"pong.zip"_s);
    QCOMPARE(pongItem->text(QAccessible::Description), pong);
    QCOMPARE(list->child(int(rows.indexOf(u"pong"_s)))->text(QAccessible::Description), QString());

    // The pointer resting on the row shows the title.
    const QRect pongRect = roms->visualRect(romRow(u"pong.zip"_s));
    QHelpEvent hover(QEvent::ToolTip, pongRect.center(),
                     roms->viewport()->mapToGlobal(pongRect.center()));
    QApplication::sendEvent(roms->viewport(), &hover);
    QCOMPARE(QToolTip::text(), pong);
    QToolTip::hideText();

    // Rows, order, selection and what the buttons read are as they were.
    QCOMPARE(roms->fileNames(), rows);
    QCOMPARE(roms->selectedFileName(), u"nosuchgame.zip"_s);
    QCOMPARE(m_window->readControls(), picked);
}

void MachineTitlesWindowTest::askedOncePerPickAndOnlyForItsEmulators()
{
    openWindow(m_folder.filePath(u"adapter"_s));
    const QString emulators = m_folder.filePath(u"emulators"_s);
    pick(emulators, u"other"_s);
    pick(emulators, u"mame"_s);
    QVERIFY(QTest::qWaitFor([&] { return shows(u"Stand-in Pong (mame)"_s); }, deadlineMs));
    // A title in more than one script arrives whole: a decomposed accent, Arabic.
    QCOMPARE(romTitle(u"pacman.7z"_s), u"Pac-Man e\u0301 \u0645\u0627\u0643 (mame)"_s);
    QCOMPARE(romVerdict(u"pacman.7z"_s), ready("pacman"));
    // Every row read, twice over, as a view and a screen reader would: no more requests.
    auto* roms = find<FileList>(u"filebrowser"_s);
    for (int round = 0; round < 2; ++round) {
        for (int row = 0; row < roms->model()->rowCount(); ++row) {
            roms->model()->index(row, 0).data(zendrix::UniformListView::TitleRole);
            roms->model()->index(row, 0).data(zendrix::UniformListView::VerdictRole);
            roms->model()->index(row, 0).data(Qt::AccessibleDescriptionRole);
        }
    }
    QCOMPARE(requests(), QStringList{u"mame="_s + emulators + u"/mame"_s});
    // Put through the platform services' request seam, as the audit's are.
    const QString adapter = m_folder.filePath(u"adapter/zendrix-mame"_s);
    QCOMPARE(m_recorded.requestsFor(u"--titles"_s),
             (QList<QStringList>{{adapter, u"ZENDRIX_MAME="_s + emulators + u"/mame"_s}}));

    // Clicking the picked emulator again is no new pick.
    pick(emulators, u"mame"_s);
    pick(emulators, u"mame64"_s);
    QVERIFY(QTest::qWaitFor([&] { return shows(u"Stand-in Pong (mame64)"_s); }, deadlineMs));
    const QStringList both{u"mame="_s + emulators + u"/mame"_s,
                           u"mame="_s + emulators + u"/mame64"_s};
    QCOMPARE(requests(), both);

    // Another program has no titles, and its adapter is not asked.
    pick(emulators, u"other"_s);
    QCOMPARE(romTitle(u"pong.zip"_s), QString());
    QVERIFY(!romVerdict(u"pong.zip"_s));
    QCOMPARE(romData(u"pacman.7z"_s, Qt::AccessibleDescriptionRole), QVariant());
    QCOMPARE(requests(), both);

    // The adapter picked itself is asked with no emulator handed over.
    pick(m_folder.filePath(u"adapter"_s), u"zendrix-mame"_s);
    QVERIFY(QTest::qWaitFor([&] { return shows(u"Stand-in Pong ()"_s); }, deadlineMs));
    QCOMPARE(requests(), both + QStringList{u"mame="_s});
    QCOMPARE(m_recorded.requestsFor(u"--titles"_s),
             (QList<QStringList>{{adapter, u"ZENDRIX_MAME="_s + emulators + u"/mame"_s},
                                 {adapter, u"ZENDRIX_MAME="_s + emulators + u"/mame64"_s},
                                 {adapter}}));
}

void MachineTitlesWindowTest::requestThatHangs()
{
    openWindow(m_folder.filePath(u"adapter"_s));
    const QString hang = m_folder.filePath(u"hang"_s);
    pick(hang, u"mame"_s);
    QVERIFY(QTest::qWaitFor([&] { return hangingIds().size() == 2; }, deadlineMs));
    const QList<qint64> first = hangingIds();

    // The window goes on working; the rows have no titles, their verdicts alone.
    selectRom(u"pong.zip"_s);
    find<QPushButton>(u"Showconfig"_s)->click();
    QCOMPARE(m_recorded.messages.size(), 1);
    QVERIFY(m_recorded.messages.front().startsWith(u"mame pong "_s));
    QVERIFY(QTest::qWaitFor([&] { return m_window->romAudit()->isDone(); }, deadlineMs));
    QCOMPARE(romTitle(u"pong.zip"_s), QString());
    QCOMPARE(romVerdict(u"pong.zip"_s), ready("pong"));
    QCOMPARE(romData(u"pong.zip"_s, Qt::AccessibleDescriptionRole).toString(), u"Ready"_s);

    // A new pick replaces it: the hanging adapter and its child end, the new one answers.
    pick(m_folder.filePath(u"emulators"_s), u"mame64"_s);
    QVERIFY(QTest::qWaitFor([&] { return shows(u"Stand-in Pong (mame64)"_s); }, deadlineMs));
    QVERIFY(QTest::qWaitFor([&] { return processEnded(first[0]); }, deadlineMs));
    QVERIFY(QTest::qWaitFor([&] { return processEnded(first[1]); }, deadlineMs));

    // A request that never answers leaves the titles as they were, and goes with the window.
    QFile::remove(m_folder.filePath(u"ids"_s));
    pick(hang, u"mame"_s);
    QVERIFY(QTest::qWaitFor([&] { return hangingIds().size() == 2; }, deadlineMs));
    const QList<qint64> second = hangingIds();
    // The audit, of the new pick, answers.
    QVERIFY(QTest::qWaitFor([&] { return m_window->romAudit()->isDone(); }, deadlineMs));
    QCOMPARE(romTitle(u"pong.zip"_s), u"Stand-in Pong (mame64)"_s);
    QCOMPARE(romVerdict(u"pong.zip"_s), ready("pong"));
    m_window.reset();
    // The window's own child is collected as the window goes: not even a zombie is left.
    QCOMPARE(::kill(pid_t(second[0]), 0), -1);
    QCOMPARE(errno, ESRCH);
    QVERIFY(QTest::qWaitFor([&] { return processEnded(second[1]); }, deadlineMs));
}

QTEST_MAIN(MachineTitlesWindowTest)
#include "tst_machine_titles.moc"
