// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/command_line.h"
#include "launch/launch_commands.h"
#include "tests/support/opening_state.h"
#include "tests/support/recording_services.h"

#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;
using zendrix::testing::initialOptions;
using zendrix::testing::RecordingServices;

namespace {

zendrix::ControlReadings pacmanReadings()
{
    zendrix::ControlReadings readings = zendrix::testing::openingReadings();
    readings.executableName = u"mame"_s;
    readings.romFileName = u"pacman.zip"_s;
    readings.emulatorFolder = u"/opt/mame 0.37"_s;
    readings.romFolder = u"/srv/roms"_s;
    readings.norot = true;
    return readings;
}

} // namespace

class LaunchCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void startGameStartsTheCommandLine_data();
    void startGameStartsTheCommandLine();
    void startGameGoesThroughTheAdapterOnlyForMame_data();
    void startGameGoesThroughTheAdapterOnlyForMame();
    void startGameWithoutAProcessStartDoesNothing();
    void showConfigShowsTheCommandLine();
    void announceOption_data();
    void announceOption();
};

void LaunchCommandsTest::startGameStartsTheCommandLine_data()
{
    QTest::addColumn<bool>("startSucceeds");
    QTest::addRow("start succeeds") << true;
    QTest::addRow("start fails: skipped silently") << false;
}

void LaunchCommandsTest::startGameStartsTheCommandLine()
{
    QFETCH(bool, startSucceeds);
    RecordingServices recorder;
    recorder.startSucceeds = startSucceeds;
    zendrix::startGame(pacmanReadings(), recorder.services());
    QCOMPARE(recorder.starts.size(), 1);
    const zendrix::ProgramStart& start = recorder.starts[0];
    QCOMPARE(start.commandText, u"mame pacman "_s + initialOptions);
    QCOMPARE(start.programFolder, u"/opt/mame 0.37"_s);
    const QList<std::pair<QString, QString>> environment{{u"ZENDRIX_ROM_FOLDER"_s, u"/srv/roms"_s},
                                                         {u"ZENDRIX_ROM_FILE"_s, u"pacman.zip"_s}};
    QCOMPARE(start.environment, environment);
    QCOMPARE(recorder.messages.size(), 0);
}

void LaunchCommandsTest::startGameGoesThroughTheAdapterOnlyForMame_data()
{
    QTest::addColumn<QString>("executableName");
    QTest::addColumn<QString>("adapter");
    QTest::addColumn<bool>("throughAdapter");
    const QString adapter = u"/usr/games/zendrix-mame"_s;
    QTest::addRow("mame") << u"mame"_s << adapter << true;
    QTest::addRow("mame64") << u"mame64"_s << adapter << true;
    QTest::addRow("mame, no adapter installed") << u"mame"_s << QString() << false;
    QTest::addRow("the adapter itself") << u"zendrix-mame"_s << adapter << false;
    QTest::addRow("another name") << u"xmame"_s << adapter << false;
    QTest::addRow("another letter case") << u"MAME"_s << adapter << false;
    QTest::addRow("a name that only begins so") << u"mame.sh"_s << adapter << false;
    QTest::addRow("none picked") << QString() << adapter << false;
}

// Whatever the route, the command line and the variables are the same.
void LaunchCommandsTest::startGameGoesThroughTheAdapterOnlyForMame()
{
    QFETCH(QString, executableName);
    QFETCH(QString, adapter);
    QFETCH(bool, throughAdapter);
    RecordingServices recorder;
    zendrix::PlatformServices services = recorder.services();
    services.adapter = adapter;
    zendrix::ControlReadings readings = pacmanReadings();
    readings.executableName = executableName;
    zendrix::startGame(readings, services);
    QCOMPARE(recorder.starts.size(), 1);
    const zendrix::ProgramStart& start = recorder.starts[0];
    QCOMPARE(start.commandText, executableName + u" pacman "_s + initialOptions);
    QCOMPARE(start.adapter, throughAdapter ? adapter : QString());
    QCOMPARE(start.environment.size(), 2);
}

void LaunchCommandsTest::startGameWithoutAProcessStartDoesNothing()
{
    RecordingServices recorder;
    zendrix::PlatformServices services = recorder.services();
    services.startProcess = nullptr;
    zendrix::startGame(pacmanReadings(), services);
    QCOMPARE(recorder.messages.size(), 0);
}

void LaunchCommandsTest::showConfigShowsTheCommandLine()
{
    RecordingServices recorder;
    QWidget window;
    zendrix::showConfig(pacmanReadings(), recorder.services(), &window);
    QCOMPARE(recorder.startedCommands(), QStringList());
    QCOMPARE(recorder.messages.size(), 1);
    QCOMPARE(recorder.messageParents[0], &window);
    // The "None" of the orientation group shows as one more space at the end.
    QCOMPARE(recorder.messages[0], u"mame pacman "_s + initialOptions + u" "_s);
}

// `readings` are what the box yields at the handler's first and second reading.
void LaunchCommandsTest::announceOption_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QList<int>>("readings");
    QTest::addColumn<QStringList>("messages");

    QTest::addRow("Tweak now checked")
        << u"Tweak"_s << QList<int>{1, 1} << QStringList{u"-tweak"_s};
    QTest::addRow("stretch now unchecked")
        << u"stretch"_s << QList<int>{0, 0} << QStringList{u"-nostretch"_s};
    QTest::addRow("scanlines now checked")
        << u"scanlines"_s << QList<int>{1, 1} << QStringList{u"-scanlines"_s};
    QTest::addRow("first toggle of tripple")
        << u"tripple"_s << QList<int>{0, 0} << QStringList{u"-notriplebuffer"_s};
    // The two readings are independent: a box that changed in between gets both messages.
    QTest::addRow("changed between the readings")
        << u"vsync"_s << QList<int>{1, 0} << QStringList{u"-vsync"_s, u"-novsync"_s};
    QTest::addRow("neither reading 0 nor 1") << u"vsync"_s << QList<int>{2, 2} << QStringList();
}

void LaunchCommandsTest::announceOption()
{
    QFETCH(QString, box);
    QFETCH(QList<int>, readings);
    QFETCH(QStringList, messages);

    const zendrix::OptionControl* option = zendrix::findOptionControl(box);
    const auto* switches =
        option ? std::get_if<zendrix::CheckBoxSwitches>(&option->switches) : nullptr;
    QVERIFY2(switches, qPrintable(box));

    RecordingServices recorder;
    QWidget window;
    qsizetype readingsTaken = 0;
    const auto readState = [&] {
        return readings.value(readingsTaken++, -1);
    };
    zendrix::announceOption(*switches, readState, recorder.services(), &window);

    QCOMPARE(readingsTaken, 2);
    QCOMPARE(recorder.messages, messages);
    for (QWidget* parent : std::as_const(recorder.messageParents))
        QCOMPARE(parent, &window);
    QCOMPARE(recorder.startedCommands(), QStringList());
}

// A full application, since the commands hand a parent window to the message box.
QTEST_MAIN(LaunchCommandsTest)
#include "tst_launch_commands.moc"
