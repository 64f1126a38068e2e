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

// The caption the messages name the emulator's group by.
constexpr QStringView emulatorGroup = u"Emulator \u0645\u062c\u0644\u062f";

// Baseline that the tests below start from: the window's opening state with an emulator and a ROM
// file picked. Tests that need another case copy it and overwrite single fields, so changing a
// value here changes the expected arguments, variables and messages in several tests at once. The
// folder has a space in its name, which shows whether it is passed on whole.
zendrix::ControlReadings pacmanReadings()
{
    zendrix::ControlReadings readings = zendrix::testing::openingReadings();
    readings.executableName = u"mame"_s;
    readings.romFileName = u"pacman.zip"_s;
    readings.emulatorFolder = u"/opt/mame 0.37"_s;
    readings.romFolder = u"/srv/roms"_s;
    // Adds nothing to the arguments of a started game, but one more space to the line that
    // showConfig shows.
    readings.norot = true;
    return readings;
}

} // namespace

// Lets a StartOutcome be stored in a QVariant, which is how a test table's column holds it. The
// macro specialises a template of Qt's, so it has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(zendrix::StartOutcome)

class LaunchCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order declared here. Before a test it calls the slot of the
    // same name ending in _data, then runs the test once for each row that slot added.
    void startGameStartsTheProgramOnItsArguments_data();
    void startGameStartsTheProgramOnItsArguments();
    void startGameGoesThroughTheAdapterOnlyForMame_data();
    void startGameGoesThroughTheAdapterOnlyForMame();
    void startGameWithNoEmulatorPickedTellsWhereToPickOne_data();
    void startGameWithNoEmulatorPickedTellsWhereToPickOne();
    void startGameRefusesARomNameThatReadsAsAnOption_data();
    void startGameRefusesARomNameThatReadsAsAnOption();
    void startGameWithoutAProcessStartDoesNothing();
    void showConfigShowsTheCommandLine();
    void announceOption_data();
    void announceOption();
};

// Each row pairs the outcome that the process start hands back with the message expected from it.
// The outcome's text is a bare reason: startGame puts it after "cannot be started: ", ends it with
// a full stop and adds the advice on where to pick a program.
void LaunchCommandsTest::startGameStartsTheProgramOnItsArguments_data()
{
    using zendrix::StartProblem;
    QTest::addColumn<zendrix::StartOutcome>("outcome");
    QTest::addColumn<QString>("told"); // empty: nothing is shown
    // Begins with a space because it is appended straight after the full stop that ends the
    // reason.
    const QString pick = u" Pick the emulator's program, an executable file, in the file list of "
                         u"\"Emulator \u0645\u062c\u0644\u062f\"."_s;
    // A default-constructed outcome counts as a success.
    QTest::addRow("started: nothing is told") << zendrix::StartOutcome() << QString();
    QTest::addRow("gone")
        << zendrix::StartOutcome{StartProblem::NotFound,
                                 u"not found in /opt/mame 0.37, the current folder or on PATH"_s}
        << u"Zendrix starts no game: the emulator \"mame\" cannot be started: not found in "
           u"/opt/mame 0.37, the current folder or on PATH."_s +
               pick;
    QTest::addRow("not executable")
        << zendrix::StartOutcome{StartProblem::NotExecutable, u"not an executable file"_s}
        << u"Zendrix starts no game: the emulator \"mame\" cannot be started: not an "
           u"executable file."_s +
               pick;
    QTest::addRow("refused by the system")
        << zendrix::StartOutcome{StartProblem::NotStarted, u"Exec format error"_s}
        << u"Zendrix starts no game: the emulator \"mame\" cannot be started: Exec format "
           u"error."_s +
               pick;
}

// The recorder notes the start and answers with the row's outcome, so the program, arguments,
// folder and variables are checked in the failing rows too. Only the message and its parent differ
// between rows.
void LaunchCommandsTest::startGameStartsTheProgramOnItsArguments()
{
    QFETCH(zendrix::StartOutcome, outcome);
    QFETCH(QString, told);
    RecordingServices recorder;
    recorder.startOutcome = outcome;
    QWidget window;
    zendrix::startGame(pacmanReadings(), recorder.services(), &window, emulatorGroup,
                       zendrix::testing::startAtOnce);
    // QCOMPARE leaves the test when it fails, so the first start is only looked up once there is
    // known to be exactly one.
    QCOMPARE(recorder.starts.size(), 1);
    const zendrix::ProgramStart& start = recorder.starts[0];
    QCOMPARE(start.program, u"mame"_s);
    // The ROM file goes in as its name without the last four characters, "pacman.zip" as "pacman",
    // followed by the options as separate arguments. Skipping empty parts keeps repeated or
    // closing spaces from counting as empty arguments.
    QCOMPARE(start.arguments,
             QStringList{u"pacman"_s} + initialOptions.split(u' ', Qt::SkipEmptyParts));
    QCOMPARE(start.programFolder, u"/opt/mame 0.37"_s);
    // Unlike the argument, the variable keeps the full file name with its ".zip". The lists are
    // compared as a whole, so the order of the two variables matters as well.
    const QList<std::pair<QString, QString>> environment{{u"ZENDRIX_ROM_FOLDER"_s, u"/srv/roms"_s},
                                                         {u"ZENDRIX_ROM_FILE"_s, u"pacman.zip"_s}};
    QCOMPARE(start.environment, environment);
    QCOMPARE(recorder.messages, told.isEmpty() ? QStringList() : QStringList{told});
    // A message has to belong to the window given to startGame; with no message there is no parent
    // either.
    QCOMPARE(recorder.messageParents,
             told.isEmpty() ? QList<QWidget*>() : QList<QWidget*>{&window});
}

// With no emulator picked nothing is started, whatever the ROM file: the message says so and
// where to pick one, before anything else is looked at.
void LaunchCommandsTest::startGameWithNoEmulatorPickedTellsWhereToPickOne_data()
{
    QTest::addColumn<QString>("romFileName");
    QTest::addRow("a ROM file picked") << u"pacman.zip"_s;
    QTest::addRow("none picked") << QString();
    // This name would be refused by itself, so the row shows that the missing emulator is checked
    // first: its message is expected, not the one about the dash.
    QTest::addRow("a ROM name that reads as an option") << u"-listxml.zip"_s;
}

void LaunchCommandsTest::startGameWithNoEmulatorPickedTellsWhereToPickOne()
{
    QFETCH(QString, romFileName);
    RecordingServices recorder;
    zendrix::ControlReadings readings = pacmanReadings();
    readings.executableName.clear();
    readings.romFileName = romFileName;
    QWidget window;
    zendrix::startGame(readings, recorder.services(), &window, emulatorGroup,
                       zendrix::testing::startAtOnce);
    QCOMPARE(recorder.starts.size(), 0);
    QCOMPARE(recorder.messages,
             QStringList{u"Zendrix starts no game: no emulator is picked. Pick the emulator's "
                         u"program, an executable file, in the file list of \"Emulator "
                         u"\u0645\u062c\u0644\u062f\"."_s});
}

// The adapter column holds a folder, and an empty one stands for no adapter installed. The rows
// fix the match as exact and case-sensitive: "mame" and "mame64" go through the adapter, while
// "MAME", "xmame" and "mame.sh" are started directly.
void LaunchCommandsTest::startGameGoesThroughTheAdapterOnlyForMame_data()
{
    QTest::addColumn<QString>("executableName");
    QTest::addColumn<QString>("adapter");
    QTest::addColumn<bool>("throughAdapter");
    // The folder of the adapters.
    const QString adapter = u"/usr/games"_s;
    QTest::addRow("mame") << u"mame"_s << adapter << true;
    QTest::addRow("mame64") << u"mame64"_s << adapter << true;
    QTest::addRow("mame, no adapter installed") << u"mame"_s << QString() << false;
    // The adapter picked as the emulator is started as it is, not through itself a second time.
    QTest::addRow("the adapter itself") << u"zendrix-mame"_s << adapter << false;
    QTest::addRow("another name") << u"xmame"_s << adapter << false;
    QTest::addRow("another letter case") << u"MAME"_s << adapter << false;
    QTest::addRow("a name that only begins so") << u"mame.sh"_s << adapter << false;
    QTest::addRow("a name with a space is one program") << u"mame x"_s << adapter << false;
}

// Whatever the route, the program, its arguments and the variables are the same.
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
    QWidget window;
    zendrix::startGame(readings, services, &window, emulatorGroup, zendrix::testing::startAtOnce);
    QCOMPARE(recorder.starts.size(), 1);
    const zendrix::ProgramStart& start = recorder.starts[0];
    // A recorded call is one list with the program first and its arguments after it. It names the
    // picked emulator on both routes, not the adapter.
    QCOMPARE(recorder.startedCalls().constFirst(),
             QStringList({executableName, u"pacman"_s}) +
                 initialOptions.split(u' ', Qt::SkipEmptyParts));
    // The adapter's path is the folder joined with "zendrix-mame", for "mame64" as for "mame". On
    // the direct route both this and the variable's name stay empty.
    QCOMPARE(start.adapter, throughAdapter ? u"/usr/games/zendrix-mame"_s : QString());
    QCOMPARE(start.emulatorVariable, throughAdapter ? u"ZENDRIX_MAME"_s : QString());
    // The variable for the emulator is kept in a field of its own, so the environment holds just
    // the ROM folder and ROM file on either route.
    QCOMPARE(start.environment.size(), 2);
}

// What counts is the name left once the last four characters are cut off, and whether that begins
// with a dash. "-listxml.zip" leaves "-listxml" and is refused; "pac-man.zip" leaves "pac-man" and
// starts.
void LaunchCommandsTest::startGameRefusesARomNameThatReadsAsAnOption_data()
{
    QTest::addColumn<QString>("executableName");
    QTest::addColumn<QString>("romFileName");
    // The ROM name that the message names; empty when the game starts.
    QTest::addColumn<QString>("refusedName");
    QTest::addRow("a command of the emulator's, through the adapter")
        << u"mame"_s << u"-listxml.zip"_s << u"-listxml"_s;
    QTest::addRow("a switch and its value, started directly")
        << u"xmame"_s << u"-wavwrite victim.zip"_s << u"-wavwrite victim"_s;
    QTest::addRow("two dashes") << u"mame"_s << u"--help.zip"_s << u"--help"_s;
    QTest::addRow("a dash alone") << u"mame"_s << u"-.zip"_s << u"-"_s;
    QTest::addRow("Arabic after the dash")
        << u"mame"_s << u"-\u0644\u0639\u0628\u0629.zip"_s << u"-\u0644\u0639\u0628\u0629"_s;
    QTest::addRow("a dash inside the name starts") << u"mame"_s << u"pac-man.zip"_s << QString();
    QTest::addRow("a space before the dash starts") << u"mame"_s << u" -x.zip"_s << QString();
    // All four characters are cut off, so no dash is left to refuse.
    QTest::addRow("a dash in the cut-off part starts") << u"mame"_s << u"-abc"_s << QString();
    QTest::addRow("a name too short to cut starts") << u"mame"_s << u"ab"_s << QString();
}

// No program, today's emulator or another, is given a ROM name that it would read as one of its
// options: nothing starts, and a message names the file and says what to do.
void LaunchCommandsTest::startGameRefusesARomNameThatReadsAsAnOption()
{
    QFETCH(QString, executableName);
    QFETCH(QString, romFileName);
    QFETCH(QString, refusedName);
    RecordingServices recorder;
    zendrix::PlatformServices services = recorder.services();
    // With an adapter folder set, the "mame" rows take the adapter's route and the "xmame" row the
    // direct one, so the refusal is checked on both.
    services.adapter = u"/usr/games"_s;
    zendrix::ControlReadings readings = pacmanReadings();
    readings.executableName = executableName;
    readings.romFileName = romFileName;
    QWidget window;
    zendrix::startGame(readings, services, &window, emulatorGroup, zendrix::testing::startAtOnce);
    if (refusedName.isEmpty()) {
        QCOMPARE(recorder.messages, QStringList());
        QCOMPARE(recorder.starts.size(), 1);
        return;
    }
    QCOMPARE(recorder.starts.size(), 0);
    // The message gives both forms of the name: the file as it is on disk, so that the user can
    // find it, and the cut name that the emulator would have been given.
    QCOMPARE(recorder.messages,
             QStringList{u"Zendrix starts no game from the ROM file \""_s + romFileName +
                         u"\": its name begins with \"-\", so the emulator would take \""_s +
                         refusedName +
                         u"\" for one of its options rather than for a game's name. Rename the "
                         "file after its game, for instance galaga.zip for Galaga."_s});
    QCOMPARE(recorder.messageParents, QList<QWidget*>{&window});
}

void LaunchCommandsTest::startGameWithoutAProcessStartDoesNothing()
{
    RecordingServices recorder;
    zendrix::PlatformServices services = recorder.services();
    // Stands for a platform that offers no way to start a process. An emulator and a ROM file are
    // picked, so no other check would stop the game first, and startGame is expected to return
    // without a message.
    services.startProcess = nullptr;
    QWidget window;
    zendrix::startGame(pacmanReadings(), services, &window, emulatorGroup,
                       zendrix::testing::startAtOnce);
    QCOMPARE(recorder.messages.size(), 0);
}

void LaunchCommandsTest::showConfigShowsTheCommandLine()
{
    RecordingServices recorder;
    QWidget window;
    zendrix::showConfig(pacmanReadings(), recorder.services(), &window);
    // The command line is only shown: nothing may be started for it.
    QCOMPARE(recorder.startedCalls(), QList<QStringList>());
    QCOMPARE(recorder.messages.size(), 1);
    QCOMPARE(recorder.messageParents[0], &window);
    // The "None" of the orientation group shows as one more space at the end.
    QCOMPARE(recorder.messages[0], u"mame pacman "_s + initialOptions + u" "_s);
}

// `readings` are what the box yields at the handler's first and second reading.
void LaunchCommandsTest::announceOption_data()
{
    // The name that findOptionControl looks the check box up by. The switches are not always
    // spelled like it: "tripple" announces "-notriplebuffer".
    QTest::addColumn<QString>("box");
    QTest::addColumn<QList<int>>("readings");
    QTest::addColumn<QStringList>("messages");

    // Two readings of 1 give the "on" message alone, and two of 0 the "off" message alone.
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
    // A state other than 0 and 1 matches neither check, so nothing is shown.
    QTest::addRow("neither reading 0 nor 1") << u"vsync"_s << QList<int>{2, 2} << QStringList();
}

void LaunchCommandsTest::announceOption()
{
    QFETCH(QString, box);
    QFETCH(QList<int>, readings);
    QFETCH(QStringList, messages);

    const zendrix::OptionControl* option = zendrix::findOptionControl(box);
    // Null both when no option has this name and when the option's switches are of another kind
    // than a check box's. Either way the check below ends the test with the box's name before the
    // pointer is used.
    const auto* switches =
        option ? std::get_if<zendrix::CheckBoxSwitches>(&option->switches) : nullptr;
    QVERIFY2(switches, qPrintable(box));

    RecordingServices recorder;
    QWidget window;
    qsizetype readingsTaken = 0;
    // Hands out the row's readings in turn and counts them. Past the end of the list it yields -1,
    // so a third reading would not crash the test but would show in the count.
    const auto readState = [&] {
        return readings.value(readingsTaken++, -1);
    };
    zendrix::announceOption(*switches, readState, recorder.services(), &window);

    // Exactly two: reading the box once and reusing the value would miss a change in between,
    // which the vsync row with 1 and then 0 relies on.
    QCOMPARE(readingsTaken, 2);
    QCOMPARE(recorder.messages, messages);
    for (QWidget* parent : std::as_const(recorder.messageParents))
        QCOMPARE(parent, &window);
    QCOMPARE(recorder.startedCalls(), QList<QStringList>());
}

// A full application, since the commands hand a parent window to the message box.
QTEST_MAIN(LaunchCommandsTest)
#include "tst_launch_commands.moc"
