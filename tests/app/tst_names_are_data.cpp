// SPDX-License-Identifier: GPL-3.0-or-later
// A ROM file's name is data: through the window, with the real process start, the built
// zendrix-mame and Debian's emulator, a name that holds the emulator's options makes it write
// nothing and run nothing, and the user is told why.

#include "app/main_window.h"
#include "browse/directory_list.h"
#include "browse/file_list.h"
#include "launch/process_start.h"
#include "tests/support/child_processes.h"
#include "tests/support/deadline.h"
#include "tests/support/folder_snapshot.h"
#include "tests/support/list_steps.h"
#include "tests/support/named_child.h"
#include "tests/support/options_in_names.h"
#include "tests/support/settling.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using zendrix::testing::deadlineMs;

namespace {

const QString realEmulator = u"/usr/games/mame"_s;

} // namespace

class NamesAreDataTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void nothingInANameReachesTheRealEmulator_data();
    void nothingInANameReachesTheRealEmulator();

private:
    template <typename T = QWidget> T* find(const QString& name)
    {
        return zendrix::testing::namedChild<T>(m_window.get(), name, m_standIns);
    }
    void selectFile(const QString& list, const QString& name)
    {
        zendrix::testing::clickFile(find<zendrix::FileList>(list), name);
    }
    void openFolder(const QString& list, const QString& folder)
    {
        zendrix::testing::openFolder(find<zendrix::DirectoryList>(list), folder);
    }

    QWidget m_standIns;
    QTemporaryDir m_root;
    QTemporaryDir m_outside;
    std::optional<zendrix::testing::HomeAndFolder> m_folders;
    QString m_previousFolder;
    QByteArray m_previousHome;
    QStringList m_messages;
    QList<zendrix::ProgramStart> m_starts;
    int m_presses = 0;
    std::unique_ptr<zendrix::MainWindow> m_window;
};

// One window for every row: Debian's emulator picked, so that its games start through the
// built adapter, in a home and a current folder of the test's own. The adapter's window, which
// it opens offscreen, writes what it says to the file in ZENDRIX_MAME_TEST_WINDOW_TEXT.
void NamesAreDataTest::initTestCase()
{
    if (!QFileInfo(realEmulator).isExecutable())
        QSKIP("the emulator is not installed at /usr/games/mame (Debian package mame)");
    QApplication::setApplicationName(u"Zendrix"_s);
    QVERIFY(m_root.isValid() && m_outside.isValid());
    m_folders = zendrix::testing::homeAndFolder(m_root);
    QVERIFY(m_folders);
    m_previousHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_folders->home));
    qputenv("DISPLAY", ":none");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("ZENDRIX_MAME");
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_folders->current));

    zendrix::PlatformServices services;
    services.showMessage = [this](QWidget*, const QString& text) {
        m_messages << text;
    };
    services.startProcess = [this](const zendrix::ProgramStart& start) {
        m_starts << start;
        return zendrix::startDetachedProgram(start);
    };
    // The folder of the adapters holds the build of zendrix-mame that the tests watch.
    const QString adapters = m_root.filePath(u"adapters"_s);
    QVERIFY(QDir().mkpath(adapters));
    QVERIFY(
        QFile::link(QString::fromUtf8(ZENDRIX_MAME_TEST_VARIANT), adapters + u"/zendrix-mame"_s));
    services.adapter = adapters;
    m_window = std::make_unique<zendrix::MainWindow>(services);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    openFolder(u"mamedir"_s, u"/usr/games"_s);
    selectFile(u"mameexec"_s, u"mame"_s);
}

void NamesAreDataTest::cleanupTestCase()
{
    m_window.reset();
    zendrix::testing::waitUntil([&] { return zendrix::testing::childProcesses().isEmpty(); });
    QCOMPARE(zendrix::testing::childProcesses(), QStringList());
    if (!m_previousFolder.isEmpty())
        QDir::setCurrent(m_previousFolder);
    qputenv("HOME", m_previousHome);
    qunsetenv("DISPLAY");
    qunsetenv("ZENDRIX_MAME_TEST_WINDOW_TEXT");
}

void NamesAreDataTest::nothingInANameReachesTheRealEmulator_data()
{
    QTest::addColumn<QString>("name");
    for (const zendrix::testing::OptionInName& option : zendrix::testing::optionsInNames)
        for (const char* position : zendrix::testing::positionsInName)
            QTest::addRow("%s, %s", option.option, position)
                << zendrix::testing::nameWith(option.words, position);
}

// A name that begins with an option is started by nobody, and the window's message says why;
// any other reaches the emulator as the one name it is, which no game has: it starts nothing,
// and the adapter's window says so. Either way no file of the home, the current folder or the
// ROM folder changes, none is written and the script never runs.
void NamesAreDataTest::nothingInANameReachesTheRealEmulator()
{
    QFETCH(QString, name);
    const QString romFile = name + u".zip"_s;
    QVERIFY(QFile(m_folders->roms + u'/' + romFile).open(QIODevice::WriteOnly));
    openFolder(u"dirbrowser"_s, m_folders->roms);
    selectFile(u"filebrowser"_s, romFile);
    const QString windowText = m_outside.filePath(u"window-%1.txt"_s.arg(++m_presses));
    qputenv("ZENDRIX_MAME_TEST_WINDOW_TEXT", QFile::encodeName(windowText));
    m_messages.clear();
    m_starts.clear();
    zendrix::testing::waitUntil([&] { return zendrix::testing::childProcesses().isEmpty(); });
    QCOMPARE(zendrix::testing::childProcesses(), QStringList());
    const QMap<QString, QByteArray> before = zendrix::testing::folderSnapshot(m_root.path());

    QTest::mouseClick(find<QPushButton>(u"Startgame"_s), Qt::LeftButton);
    // The start is made off the window's thread.
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
    if (name.startsWith(u'-')) {
        QCOMPARE(m_starts.size(), 0);
        QCOMPARE(m_messages,
                 QStringList{u"Zendrix starts no game from the ROM file \""_s + romFile +
                             u"\": its name begins with \"-\", so the emulator would take \""_s +
                             name +
                             u"\" for one of its options rather than for a game's name. Rename "
                             "the file after its game, for instance galaga.zip for Galaga."_s});
    } else {
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(m_starts.size(), 1);
        QCOMPARE(m_starts[0].arguments.constFirst(), name);
        // The adapter writes what its window says, then ends.
        zendrix::testing::waitUntil([&] { return zendrix::testing::childProcesses().isEmpty(); });
        QCOMPARE(zendrix::testing::childProcesses(), QStringList());
        QFile shown(windowText);
        QVERIFY(shown.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(shown.readAll());
        QVERIFY2(text.contains(u"The emulator knows no game called "_s + name + u'.'),
                 qPrintable(text));
    }
    // The adapter and the emulator have ended, with whatever they did.
    zendrix::testing::waitUntil([&] { return zendrix::testing::childProcesses().isEmpty(); });
    QCOMPARE(zendrix::testing::childProcesses(), QStringList());
    QCOMPARE(zendrix::testing::folderSnapshot(m_root.path()), before);
    QVERIFY(QFile::remove(m_folders->roms + u'/' + romFile));
}

QTEST_MAIN(NamesAreDataTest)
#include "tst_names_are_data.moc"
