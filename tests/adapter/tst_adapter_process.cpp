// SPDX-License-Identifier: GPL-3.0-or-later
#include "legacy_command_lines.h"
#include "tests/support/deadline.h"
#include "tests/support/folder_snapshot.h"
#include "tests/support/options_in_names.h"
#include "tests/support/settling.h"
#include "tests/support/stored_zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <tuple>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace zendrix::testing;

namespace {

// The adapter as installed, and a build of it whose fallback is a path these tests control,
// that waits only briefly for an emulator's settings and whose window, once shown, writes what
// it says through the accessibility interface to the file named by
// ZENDRIX_MAME_TEST_WINDOW_TEXT and closes.
QString installedAdapter()
{
    return QString::fromUtf8(ZENDRIX_MAME_ADAPTER);
}

QString adapterWithTestHooks()
{
    return QString::fromUtf8(ZENDRIX_MAME_TEST_VARIANT);
}

QString testFallbackFolder()
{
    return QFileInfo(QString::fromUtf8(ZENDRIX_MAME_TEST_VARIANT_FALLBACK)).path();
}

QString fixture(const QString& name)
{
    return QString::fromUtf8(ZENDRIX_ADAPTER_FIXTURES) + u'/' + name;
}

QString debianConfigFixture()
{
    return fixture(u"showconfig-0.251-sdl.txt"_s);
}

QString tripleBufferConfigFixture()
{
    return fixture(u"showconfig-with-triplebuffer.txt"_s);
}

const QString realEmulator = u"/usr/games/mame"_s;

// Debian's settings without the option named `option`, as `folder`/showconfig.txt: a build
// that does not list it.
QString debianConfigWithout(const QString& folder, const QByteArray& option)
{
    QFile debian(debianConfigFixture());
    if (!debian.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(debianConfigFixture()));
    QByteArray text;
    for (const QByteArray& line : debian.readAll().split('\n'))
        if (!line.startsWith(option + ' '))
            text += line + '\n';
    const QString path = folder + u"/showconfig.txt"_s;
    QFile written(path);
    if (!written.open(QIODevice::WriteOnly) || written.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

// What a stand-in emulator does when asked for -showconfig.
enum class ConfigAnswer
{
    Lists,
    NeverEnds,
    Fails,
    ListsNothing,
    // Lists, then writes 8 MB of comment lines.
    ListsTooMuch,
    // Lists, leaving behind a process that holds its output open; its process id is in
    // leftover.txt beside the stand-in.
    ListsAndLeavesAProcess,
};
Q_DECLARE_METATYPE(ConfigAnswer)

namespace {

// Writes an executable stand-in emulator `folder`/mame. Asked for -showconfig it writes its
// environment to `folder`/probe-environment.txt and answers as told (listing `configFixture`).
// Started otherwise it writes its process id, its parent's and its arguments, one a line, to
// `folder`/arguments.txt, then runs `then` (shell commands), then exits with status 0. Only
// absolute commands: PATH holds whatever the test sets.
QString writeStandIn(const QString& folder, const QString& then = {},
                     ConfigAnswer answer = ConfigAnswer::Lists,
                     const QString& configFixture = debianConfigFixture())
{
    QDir().mkpath(folder);
    QString config;
    switch (answer) {
    case ConfigAnswer::Lists:
        config = u"exec /bin/cat '"_s + configFixture + u'\'';
        break;
    case ConfigAnswer::NeverEnds:
        config = u"exec /bin/sleep 600"_s;
        break;
    case ConfigAnswer::Fails:
        config = u"exit 3"_s;
        break;
    case ConfigAnswer::ListsNothing:
        config = u"echo '#'; echo '# CORE OPTIONS'; exit 0"_s;
        break;
    case ConfigAnswer::ListsTooMuch:
        config = u"/bin/cat '"_s + configFixture +
                 u"'; /usr/bin/yes '# more' | /usr/bin/head -c 8000000; exit 0"_s;
        break;
    case ConfigAnswer::ListsAndLeavesAProcess:
        config = u"/bin/sleep 600 & echo $! > '"_s + folder + u"/leftover.part'; /bin/mv '"_s +
                 folder + u"/leftover.part' '"_s + folder + u"/leftover.txt'; exec /bin/cat '"_s +
                 configFixture + u'\'';
        break;
    }
    const QString path = folder + u"/mame"_s;
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // The recording is written whole under another name and then renamed, so that a test that
    // waits for it never reads half of it.
    script.write((u"#!/bin/sh\n"
                  "if [ \"$1\" = -showconfig ]; then\n"
                  "    /usr/bin/env > '"_s +
                  folder + u"/probe-environment.txt'\n    "_s + config +
                  u"\n"
                  "fi\n"
                  "{ echo \"$$\"; echo \"$PPID\"; for argument in \"$@\"; do printf '%s\\n' "
                  "\"$argument\"; done; } > '"_s +
                  folder + u"/arguments.part'\n/bin/mv '"_s + folder + u"/arguments.part' '"_s +
                  folder + u"/arguments.txt'\n"_s + then + u"\nexit 0\n"_s)
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return path;
}

struct Recording
{
    qint64 processId;
    qint64 parentId;
    QStringList arguments;
};

// What the stand-in in `folder` recorded; nothing when it was never started on a game.
std::optional<Recording> recordingIn(const QString& folder)
{
    QFile file(folder + u"/arguments.txt"_s);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (lines.size() < 3 || lines.takeLast() != QString())
        qFatal("incomplete recording in %s", qPrintable(folder));
    const qint64 processId = lines.takeFirst().toLongLong();
    const qint64 parentId = lines.takeFirst().toLongLong();
    return Recording{processId, parentId, lines};
}

struct Run
{
    bool finished = false;
    int exitCode = -1;
    qint64 processId = 0;
    QByteArray standardOutput;
    QByteArray standardError;
};

Run finish(QProcess& process, Run run = {})
{
    run.finished = process.waitForFinished(zendrix::testing::deadlineMs) &&
                   process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();
    return run;
}

Run runProgram(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment, const QString& workingFolder = {},
               const QByteArray& input = {})
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    Run run;
    process.start();
    if (!process.waitForStarted())
        return run;
    run.processId = process.processId();
    process.write(input);
    process.closeWriteChannel();
    return finish(process, run);
}

// The environment of a run without a display, unless a test gives one, and without anything
// that a start from the front-end would hand over.
QProcessEnvironment environmentWithPath(const QString& searchPath)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name :
         {u"ZENDRIX_MAME"_s, u"ZENDRIX_ROM_FOLDER"_s, u"ZENDRIX_ROM_FILE"_s, u"DISPLAY"_s,
          u"WAYLAND_DISPLAY"_s, u"ZENDRIX_MAME_TEST_WINDOW_TEXT"_s})
        environment.remove(name);
    environment.insert(u"PATH"_s, searchPath);
    return environment;
}

// A display as far as the adapter can tell, and Qt's offscreen platform, so that the window
// opens without a display server; its text goes to `windowText`. The display names no server
// that could exist: the real emulator connects to one it finds, even without video.
void addDisplay(QProcessEnvironment& environment, const QString& windowText,
                const QString& variable = u"DISPLAY"_s)
{
    environment.insert(variable, variable == u"DISPLAY"_s ? u":none"_s : u"no-such-compositor"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"ZENDRIX_MAME_TEST_WINDOW_TEXT"_s, windowText);
}

// What the window said; nothing when no window was shown.
std::optional<QString> windowTextIn(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

QByteArray linesOf(const QStringList& lines)
{
    QByteArray text;
    for (const QString& line : lines)
        text += line.toUtf8() + '\n';
    return text;
}

} // namespace

class AdapterProcessTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsTheEmulatorAsItsChild_data();
    void startsTheEmulatorAsItsChild();
    void passesItsStreamsThrough();
    void givesTheConsoleAPipeOfItsOwn();
    void picksTheEmulator_data();
    void picksTheEmulator();
    void printsTheCommandInsteadOfStartingIt_data();
    void printsTheCommandInsteadOfStartingIt();
    void startsTheEmulatorWhenItsSettingsCannotBeRead_data();
    void startsTheEmulatorWhenItsSettingsCannotBeRead();
    void endsWithTheEmulatorsStatus_data();
    void endsWithTheEmulatorsStatus();
    void passesSignalsOn_data();
    void passesSignalsOn();
    void killsAnEmulatorThatOutlastsAStop_data();
    void killsAnEmulatorThatOutlastsAStop();
    void endsWhatTheWrapperLeftBehind_data();
    void endsWhatTheWrapperLeftBehind();
    void givesThePadsDefaults_data();
    void givesThePadsDefaults();
    void showsANamesControlCharactersAsSymbols_data();
    void showsANamesControlCharactersAsSymbols();
    void neverGivesTheEmulatorANameThatReadsAsAnOption_data();
    void neverGivesTheEmulatorANameThatReadsAsAnOption();
    void neverRunsTheRealEmulatorsCommands();
    void nothingInANameReachesTheRealEmulator_data();
    void nothingInANameReachesTheRealEmulator();
    void readsTheSettingsOnceTheProbeHasEnded();
    void keepsTheLastLinesOfStandardError();
    void endsWhenTheEmulatorEndsWhatItLeftBehindWritesOn();
    void showsTheWindowOnARunningCompositor();
    void probesWithoutADisplay();
    void searchesTheRomFolderWhileTheXServerIsStopped();
    void showsTheWindowOnlyWithADisplay_data();
    void showsTheWindowOnlyWithADisplay();
    void reportsOnStandardErrorAloneWhenNoWindowCanOpen_data();
    void reportsOnStandardErrorAloneWhenNoWindowCanOpen();
    void tellsWhenTheEmulatorCannotStart();
    void printsUsageAndVersion_data();
    void printsUsageAndVersion();
    void namesTheBuildsFallback();
    void helpTellsWhatANameMayHold();
    void startsTheRealEmulator_data();
    void startsTheRealEmulator();
    void aSystemStopKeepsTheRealEmulatorsSettings_data();
    void aSystemStopKeepsTheRealEmulatorsSettings();
    void tellsWhyTheRealEmulatorFailed_data();
    void tellsWhyTheRealEmulatorFailed();

private:
    void removeTestFallback() { QDir(testFallbackFolder()).removeRecursively(); }
};

// A run started in the background of a shell, or under nohup, inherits interrupts or hang-ups
// ignored, and so would every stand-in: they must meet each signal's default action.
void AdapterProcessTest::initTestCase()
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::signal(signal, SIG_DFL);
}

void AdapterProcessTest::init()
{
    removeTestFallback();
}

void AdapterProcessTest::cleanup()
{
    removeTestFallback();
}

void AdapterProcessTest::startsTheEmulatorAsItsChild_data()
{
    QTest::addColumn<QStringList>("legacy");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("initial state")
        << words(u"pacman "_s + initialStateSwitches())
        << words(u"pacman -effect none -keepaspect -nowaitvsync -console"_s);
    QTest::newRow("every group chosen")
        << words(u"pacman "_s + everyGroupChosenSwitches())
        << words(u"pacman -effect none -keepaspect -nowaitvsync -samplerate 22050 -resolution "
                 "640x480 -ror -flipx -console"_s);
    QTest::newRow("no ROM name") << words(initialStateSwitches())
                                 << words(u"-effect none -keepaspect -nowaitvsync -console"_s);
    QTest::newRow("no arguments") << QStringList{} << QStringList{u"-console"_s};
    QTest::newRow("a ROM name with spaces") << QStringList{u"pac man -listxml"_s, u"-notweak"_s}
                                            << QStringList{u"pac man -listxml"_s, u"-console"_s};
}

// The emulator runs as the adapter's child, on the translated arguments; a game that ends well
// leaves nothing on standard error.
void AdapterProcessTest::startsTheEmulatorAsItsChild()
{
    QFETCH(QStringList, legacy);
    QFETCH(QStringList, expected);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    writeStandIn(emulatorFolder);

    const Run run = runProgram(installedAdapter(), legacy, environmentWithPath(emulatorFolder));
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.standardError, QByteArray());
    const std::optional<Recording> recording = recordingIn(emulatorFolder);
    QVERIFY(recording);
    QCOMPARE(recording->arguments, expected);
    QCOMPARE(recording->parentId, run.processId);
}

// Standard input and output are the adapter's own, standard error reaches it unchanged, and
// the emulator starts in the adapter's current folder with its environment. This build lists
// no console; one that does reads the adapter's pipe instead (givesTheConsoleAPipeOfItsOwn).
void AdapterProcessTest::passesItsStreamsThrough()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    writeStandIn(
        emulatorFolder,
        u"IFS= read -r line; printf 'out:%s\\n' \"$line\"; printf 'err:%s\\r\\n\\n' "
        "\"$line\" >&2; /bin/pwd; printf '%s\\n' \"$PASSED_ON\"; printf 'no newline' >&2"_s,
        ConfigAnswer::Lists, debianConfigWithout(temporary.path(), "console"));
    const QString workingFolder = temporary.filePath(u"current"_s);
    QVERIFY(QDir().mkpath(workingFolder));
    QProcessEnvironment environment = environmentWithPath(emulatorFolder);
    environment.insert(u"PASSED_ON"_s, u"a b\tc"_s);

    const Run run =
        runProgram(installedAdapter(), {u"pong"_s}, environment, workingFolder, "hello there\n");
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.standardOutput, "out:hello there\n" + workingFolder.toUtf8() + "\na b\tc\n");
    QCOMPARE(run.standardError, QByteArray("err:hello there\r\n\nno newline"));
}

// Given its console, the emulator reads a pipe of the adapter's, never the adapter's own
// standard input: nothing a person or a program types there reaches the console.
void AdapterProcessTest::givesTheConsoleAPipeOfItsOwn()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    writeStandIn(emulatorFolder, u"/bin/readlink /proc/$$/fd/0 /proc/$PPID/fd/0"_s);

    const Run run = runProgram(installedAdapter(), {u"pong"_s}, environmentWithPath(emulatorFolder),
                               {}, "manager.machine:exit()\n");
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, 0);
    const QList<QByteArray> links = run.standardOutput.trimmed().split('\n');
    QCOMPARE(links.size(), 2);
    QVERIFY2(links[0].startsWith("pipe:"), links[0].constData());
    QVERIFY2(links[0] != links[1], links[1].constData());
    QCOMPARE(recordingIn(emulatorFolder)->arguments, (QStringList{u"pong"_s, u"-console"_s}));
}

void AdapterProcessTest::picksTheEmulator_data()
{
    // Each folder of PATH holds, as "mame": a stand-in emulator, a file without the right to
    // run, a folder, a link to the adapter itself, or nothing. "here" is an empty entry of PATH,
    // the current folder, which holds a stand-in.
    QTest::addColumn<QStringList>("pathFolders");
    // ZENDRIX_MAME: unset, a stand-in, a missing file, the adapter itself, a stand-in without
    // the right to run or a folder.
    QTest::addColumn<QString>("override");
    QTest::addColumn<bool>("fallbackPresent");
    QTest::addColumn<bool>("startedAsMame");
    // The stand-in that runs: a folder's position in PATH, "override", "fallback", "none" or,
    // for an override found that cannot be started, "cannot start".
    QTest::addColumn<QString>("expected");

    const QString unset;
    QTest::newRow("first mame on PATH")
        << QStringList{u"stand-in"_s, u"stand-in"_s} << unset << true << false << u"0"_s;
    QTest::newRow("passes a mame that cannot run")
        << QStringList{u"no right to run"_s, u"stand-in"_s} << unset << false << false << u"1"_s;
    QTest::newRow("passes a folder named mame")
        << QStringList{u"folder"_s, u"stand-in"_s} << unset << false << false << u"1"_s;
    QTest::newRow("passes itself linked as mame")
        << QStringList{u"adapter link"_s, u"stand-in"_s} << unset << false << false << u"1"_s;
    QTest::newRow("passes itself when started as mame")
        << QStringList{u"adapter link"_s, u"stand-in"_s} << unset << false << true << u"1"_s;
    QTest::newRow("empty entry of PATH is the current folder")
        << QStringList{u"nothing"_s, u"here"_s, u"stand-in"_s} << unset << false << false << u"1"_s;
    QTest::newRow("fallback after PATH")
        << QStringList{u"nothing"_s, u"adapter link"_s} << unset << true << false << u"fallback"_s;
    QTest::newRow("ZENDRIX_MAME before PATH and fallback")
        << QStringList{u"stand-in"_s} << u"stand-in"_s << true << false << u"override"_s;
    QTest::newRow("none anywhere")
        << QStringList{u"no right to run"_s, u"folder"_s, u"adapter link"_s, u"nothing"_s} << unset
        << false << false << u"none"_s;
    QTest::newRow("only itself, started as mame")
        << QStringList{u"adapter link"_s} << unset << false << true << u"none"_s;
    QTest::newRow("ZENDRIX_MAME names a missing file")
        << QStringList{u"stand-in"_s} << u"missing"_s << true << false << u"none"_s;
    QTest::newRow("ZENDRIX_MAME names the adapter")
        << QStringList{u"stand-in"_s} << u"adapter"_s << true << false << u"none"_s;
    QTest::newRow("ZENDRIX_MAME names a file without the right to run")
        << QStringList{u"stand-in"_s} << u"no right to run"_s << true << false << u"cannot start"_s;
    QTest::newRow("ZENDRIX_MAME names a folder")
        << QStringList{u"stand-in"_s} << u"folder"_s << true << false << u"cannot start"_s;
}

void AdapterProcessTest::picksTheEmulator()
{
    QFETCH(QStringList, pathFolders);
    QFETCH(QString, override);
    QFETCH(bool, fallbackPresent);
    QFETCH(bool, startedAsMame);
    QFETCH(QString, expected);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString adapter = adapterWithTestHooks();

    // Every stand-in by the name `expected` uses for it.
    QMap<QString, QString> standIns;
    QStringList searchPath;
    QString workingFolder;
    QString adapterLink;
    for (qsizetype position = 0; position < pathFolders.size(); ++position) {
        const QString& kind = pathFolders[position];
        const QString folder = temporary.filePath(u"path"_s + QString::number(position));
        QVERIFY(QDir().mkpath(folder));
        const QString mame = folder + u"/mame"_s;
        searchPath.append(kind == u"here"_s ? QString() : folder);
        if (kind == u"stand-in"_s || kind == u"here"_s) {
            writeStandIn(folder);
            standIns.insert(QString::number(position), folder);
            if (kind == u"here"_s)
                workingFolder = folder;
        } else if (kind == u"no right to run"_s) {
            writeStandIn(folder);
            QVERIFY(QFile::setPermissions(mame, QFile::ReadOwner | QFile::WriteOwner));
            standIns.insert(QString::number(position), folder);
        } else if (kind == u"folder"_s) {
            QVERIFY(QDir().mkpath(mame));
        } else if (kind == u"adapter link"_s) {
            QVERIFY(QFile::link(adapter, mame));
            if (adapterLink.isEmpty())
                adapterLink = mame;
        } else {
            QCOMPARE(kind, u"nothing"_s);
        }
    }
    QProcessEnvironment environment = environmentWithPath(searchPath.join(u':'));
    if (override == u"stand-in"_s) {
        const QString folder = temporary.filePath(u"chosen"_s);
        environment.insert(u"ZENDRIX_MAME"_s, writeStandIn(folder));
        standIns.insert(u"override"_s, folder);
    } else if (override == u"missing"_s) {
        environment.insert(u"ZENDRIX_MAME"_s, temporary.filePath(u"nowhere/mame"_s));
    } else if (override == u"adapter"_s) {
        environment.insert(u"ZENDRIX_MAME"_s, adapter);
    } else if (override == u"no right to run"_s) {
        const QString folder = temporary.filePath(u"chosen"_s);
        const QString mame = writeStandIn(folder);
        QVERIFY(QFile::setPermissions(mame, QFile::ReadOwner | QFile::WriteOwner));
        environment.insert(u"ZENDRIX_MAME"_s, mame);
        standIns.insert(u"override"_s, folder);
    } else if (override == u"folder"_s) {
        QVERIFY(QDir().mkpath(temporary.filePath(u"chosen/mame"_s)));
        environment.insert(u"ZENDRIX_MAME"_s, temporary.filePath(u"chosen/mame"_s));
    }
    if (fallbackPresent) {
        writeStandIn(testFallbackFolder());
        standIns.insert(u"fallback"_s, testFallbackFolder());
    }

    const Run run = runProgram(startedAsMame ? adapterLink : adapter, {u"pong"_s, u"-ror"_s},
                               environment, workingFolder);
    QVERIFY2(run.finished, run.standardError.constData());
    for (auto standIn = standIns.cbegin(); standIn != standIns.cend(); ++standIn) {
        const std::optional<Recording> recording = recordingIn(standIn.value());
        QVERIFY2(bool(recording) == (standIn.key() == expected), qPrintable(standIn.key()));
        if (recording)
            QCOMPARE(recording->arguments, (QStringList{u"pong"_s, u"-ror"_s, u"-console"_s}));
    }
    if (expected == u"cannot start"_s) {
        // As a shell tells them apart: found, but it cannot be run.
        QCOMPARE(run.exitCode, 126);
        QCOMPARE(run.standardOutput, QByteArray());
        const QByteArray reason = override == u"folder"_s ? "Is a directory" : "Permission denied";
        QVERIFY2(run.standardError.startsWith("zendrix-mame: The emulator " +
                                              environment.value(u"ZENDRIX_MAME"_s).toUtf8() +
                                              " cannot be started: " + reason + ".\n"),
                 run.standardError.constData());
    } else if (expected == u"none"_s) {
        QCOMPARE(run.exitCode, 127);
        QCOMPARE(run.standardOutput, QByteArray());
        QVERIFY2(run.standardError.startsWith("zendrix-mame: The emulator cannot be found: ") &&
                     run.standardError.contains("What to do: Install it"),
                 run.standardError.constData());
    } else {
        QVERIFY(standIns.contains(expected));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardError, QByteArray());
    }
}

void AdapterProcessTest::printsTheCommandInsteadOfStartingIt_data()
{
    QTest::addColumn<QString>("configFixture");
    QTest::addColumn<QStringList>("legacy");
    // ZENDRIX_ROM_FOLDER and ZENDRIX_ROM_FILE; a folder "(temporary)/NAME" is made in the test.
    QTest::addColumn<QString>("romFolder");
    QTest::addColumn<QString>("romFile");
    QTest::addColumn<QStringList>("expected");
    const QString none;
    QTest::newRow("initial state, Debian")
        << debianConfigFixture() << words(u"pacman "_s + initialStateSwitches()) << none << none
        << words(u"pacman -effect none -keepaspect -nowaitvsync -console"_s);
    QTest::newRow("initial state, with triple buffering")
        << tripleBufferConfigFixture() << words(u"pacman "_s + initialStateSwitches()) << none
        << none << words(u"pacman -effect none -keepaspect -nowaitvsync -triplebuffer -console"_s);
    QTest::newRow("other states")
        << debianConfigFixture() << words(u"galaga "_s + otherStatesSwitches()) << none << none
        << words(u"galaga -effect scanlines -nokeepaspect -waitvsync -sound none -samplerate "
                 "44100 -resolution 1024x768 -rol -flipy -console"_s);
    QTest::newRow("no ROM name") << debianConfigFixture() << words(u"-notweak -sr 8000 -depth 8"_s)
                                 << none << none << words(u"-samplerate 8000 -console"_s);
    QTest::newRow("nothing to translate")
        << debianConfigFixture() << QStringList{} << none << none << QStringList{u"-console"_s};
    // $HOME is /home/pat for these rows.
    QTest::newRow("a ROM folder, before the configured ones")
        << debianConfigFixture() << words(u"pacman -notweak -ror"_s) << u"/media/stick/arcade"_s
        << u"pacman.zip"_s
        << QStringList{u"pacman"_s, u"-rompath"_s,
                       u"/media/stick/arcade;/home/pat/mame/roms;/usr/local/share/games/mame/"
                       "roms;/usr/share/games/mame/roms"_s,
                       u"-ror"_s, u"-console"_s};
    QTest::newRow(".7z keeps its letter, configured folders with spaces")
        << tripleBufferConfigFixture() << words(u"galag -notweak"_s) << u"/roms"_s << u"galaga.7z"_s
        << QStringList{u"galaga"_s, u"-rompath"_s, u"/roms;/srv/arcade roms;/home/pat/mame/roms"_s,
                       u"-console"_s};
    QTest::newRow("a folder set")
        << debianConfigFixture() << words(u"ga -notweak"_s) << u"(temporary)/galaga"_s
        << u"galaga"_s
        << QStringList{u"galaga"_s, u"-rompath"_s,
                       u"(temporary);/home/pat/mame/roms;/usr/local/share/games/mame/roms;/usr/"
                       "share/games/mame/roms"_s,
                       u"-console"_s};
}

// The first line is the emulator's path, then one argument a line, nothing else.
void AdapterProcessTest::printsTheCommandInsteadOfStartingIt()
{
    QFETCH(QString, configFixture);
    QFETCH(QStringList, legacy);
    QFETCH(QString, romFolder);
    QFETCH(QString, romFile);
    QFETCH(QStringList, expected);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    const QString emulator = writeStandIn(emulatorFolder, {}, ConfigAnswer::Lists, configFixture);
    QProcessEnvironment environment = environmentWithPath(emulatorFolder);
    environment.insert(u"HOME"_s, u"/home/pat"_s);
    if (romFolder.startsWith(u"(temporary)/"_s)) {
        QVERIFY(QDir(temporary.path()).mkpath(romFolder.mid(12)));
        romFolder = temporary.path();
        expected.replaceInStrings(u"(temporary)"_s, temporary.path());
    }
    if (!romFolder.isEmpty())
        environment.insert(u"ZENDRIX_ROM_FOLDER"_s, romFolder);
    if (!romFile.isEmpty())
        environment.insert(u"ZENDRIX_ROM_FILE"_s, romFile);

    const Run run = runProgram(installedAdapter(), QStringList{u"--print"_s} + legacy, environment);
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.standardOutput, linesOf(QStringList{emulator} + expected));
    QCOMPARE(run.standardError, QByteArray());
    QVERIFY(!recordingIn(emulatorFolder));
}

void AdapterProcessTest::startsTheEmulatorWhenItsSettingsCannotBeRead_data()
{
    QTest::addColumn<ConfigAnswer>("answer");
    QTest::addColumn<QString>("given");
    // No answer in time: only switches every present-day build knows, and the picked folder as
    // the whole search path.
    QTest::newRow("never ends") << ConfigAnswer::NeverEnds
                                << u"pacman -rompath /roms -ror -flipx"_s;
    // A refusal, or no core options: an emulator of the legacy switches, which gets them as the
    // front-end gave them.
    QTest::newRow("fails") << ConfigAnswer::Fails << u"pacman "_s + everyGroupChosenSwitches();
    QTest::newRow("lists nothing")
        << ConfigAnswer::ListsNothing << u"pacman "_s + everyGroupChosenSwitches();
    // Output past a few megabytes is not read on: as if there were no answer.
    QTest::newRow("more than a few megabytes")
        << ConfigAnswer::ListsTooMuch << u"pacman -rompath /roms -ror -flipx"_s;
}

// The game still starts, with one warning.
void AdapterProcessTest::startsTheEmulatorWhenItsSettingsCannotBeRead()
{
    QFETCH(ConfigAnswer, answer);
    QFETCH(QString, given);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    writeStandIn(emulatorFolder, {}, answer);
    QProcessEnvironment environment = environmentWithPath(emulatorFolder);
    environment.insert(u"ZENDRIX_ROM_FOLDER"_s, u"/roms"_s);
    // An answer that never comes is waited for as briefly as a test may.
    if (answer == ConfigAnswer::NeverEnds)
        environment.insert(u"ZENDRIX_MAME_TEST_CONFIG_LIMIT_MS"_s, u"100"_s);

    const Run run = runProgram(adapterWithTestHooks(),
                               words(u"pacman "_s + everyGroupChosenSwitches()), environment);
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.standardError.startsWith("zendrix-mame: ") &&
                 run.standardError.contains("-showconfig") && run.standardError.count('\n') == 1,
             run.standardError.constData());
    const std::optional<Recording> recording = recordingIn(emulatorFolder);
    QVERIFY(recording);
    QCOMPARE(recording->arguments, words(given));
}

void AdapterProcessTest::endsWithTheEmulatorsStatus_data()
{
    // What the stand-in does after recording its arguments.
    QTest::addColumn<QString>("then");
    QTest::addColumn<int>("status");
    // The start of the report on standard error; empty for none.
    QTest::addColumn<QByteArray>("report");
    QTest::newRow("status 0") << QString() << 0 << QByteArray();
    QTest::newRow("status 1") << u"exit 1"_s << 1
                              << QByteArray("zendrix-mame: The emulator stopped with status 1 "
                                            "(its own checks of the game failed).\n");
    QTest::newRow("status 255") << u"exit 255"_s << 255
                                << QByteArray("zendrix-mame: The emulator stopped with status "
                                              "255.\n");
    QTest::newRow("a crash") << u"kill -SEGV $$"_s << 128 + SIGSEGV
                             << QByteArray("zendrix-mame: The emulator stopped unexpectedly: it "
                                           "was killed by signal 11 (Segmentation fault).\n");
    QTest::newRow("killed outright") << u"kill -KILL $$"_s << 128 + SIGKILL
                                     << QByteArray("zendrix-mame: The emulator stopped "
                                                   "unexpectedly: it was killed by signal 9");
    // Only the user or the end of the session sends these.
    QTest::newRow("an interrupt") << u"kill -INT $$"_s << 128 + SIGINT << QByteArray();
    QTest::newRow("a termination") << u"kill -TERM $$"_s << 128 + SIGTERM << QByteArray();
    QTest::newRow("a hang-up") << u"kill -HUP $$"_s << 128 + SIGHUP << QByteArray();
}

void AdapterProcessTest::endsWithTheEmulatorsStatus()
{
    QFETCH(QString, then);
    QFETCH(int, status);
    QFETCH(QByteArray, report);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    writeStandIn(emulatorFolder, then);

    const Run run =
        runProgram(installedAdapter(), {u"pong"_s}, environmentWithPath(emulatorFolder));
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, status);
    if (report.isEmpty())
        QCOMPARE(run.standardError, QByteArray());
    else
        QVERIFY2(run.standardError.startsWith(report), run.standardError.constData());
}

void AdapterProcessTest::passesSignalsOn_data()
{
    QTest::addColumn<int>("signal");
    // Whether the stand-in catches the signal and then exits with status 3.
    QTest::addColumn<bool>("caught");
    QTest::addColumn<int>("status");
    // An emulator given its console (as this one is) gets a hang-up as a termination, which
    // today's emulator ignores, while a hang-up would kill it with its settings unwritten.
    for (const auto& [name, number, passedOn] : {std::tuple{"interrupt", SIGINT, SIGINT},
                                                 {"termination", SIGTERM, SIGTERM},
                                                 {"hang-up", SIGHUP, SIGTERM}}) {
        QTest::addRow("%s, not caught", name) << number << false << 128 + passedOn;
        QTest::addRow("%s, caught", name) << number << true << 3;
    }
}

// A signal to the adapter reaches the emulator, and however the emulator then ends is no
// failure to report.
void AdapterProcessTest::passesSignalsOn()
{
    QFETCH(int, signal);
    QFETCH(bool, caught);
    QFETCH(int, status);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    const QString caughtFile = temporary.filePath(u"caught.txt"_s);
    // The recording is written after the trap is set, so a signal sent once it exists is caught.
    const QString trap =
        caught ? u"trap 'echo caught > \"%1\"; kill -9 $sleeper; exit 3' INT TERM HUP\n"_s.arg(
                     caughtFile)
               : QString();
    QFile::remove(emulatorFolder + u"/mame"_s);
    QDir().mkpath(emulatorFolder);
    const QString path = emulatorFolder + u"/mame"_s;
    QFile script(path);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(
        (u"#!/bin/sh\n"
         "[ \"$1\" = -showconfig ] && exec /bin/cat '"_s +
         debianConfigFixture() + u"'\n"_s + trap +
         // The signal reaches the whole group: the sleeper ignores it, so that the
         // shell's trap, not the sleeper's end, ends the wait.
         (caught ? u"(trap '' INT TERM HUP; exec /bin/sleep 600) & sleeper=$!\n"_s : QString()) +
         u"echo $$ > '"_s + emulatorFolder + u"/pid.part'; /bin/mv '"_s + emulatorFolder +
         u"/pid.part' '"_s + emulatorFolder + u"/pid.txt'\n"_s +
         (caught ? u"wait $sleeper\n"_s : u"exec /bin/sleep 600\n"_s))
            .toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess adapter;
    adapter.setProgram(installedAdapter());
    adapter.setArguments({u"pong"_s});
    adapter.setProcessEnvironment(environmentWithPath(emulatorFolder));
    adapter.start();
    QVERIFY(adapter.waitForStarted());
    QVERIFY(zendrix::testing::waitUntil(
        [&] { return QFileInfo::exists(emulatorFolder + u"/pid.txt"_s); },
        [&] { return adapter.state() == QProcess::NotRunning; }));
    QVERIFY(::kill(static_cast<pid_t>(adapter.processId()), signal) == 0);

    const Run run = finish(adapter);
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, status);
    QCOMPARE(run.standardError, QByteArray());
    QCOMPARE(QFileInfo::exists(caughtFile), caught);
}

void AdapterProcessTest::killsAnEmulatorThatOutlastsAStop_data()
{
    QTest::addColumn<int>("signal");
    // The grace, in milliseconds.
    QTest::addColumn<QString>("grace");
    QTest::addColumn<bool>("killed");
    QTest::newRow("termination") << SIGTERM << u"0"_s << true;
    QTest::newRow("hang-up") << SIGHUP << u"0"_s << true;
    // Its console's exit line, which it never reads, does not end it either.
    QTest::newRow("termination, a short grace") << SIGTERM << u"200"_s << true;
    QTest::newRow("hang-up, a short grace") << SIGHUP << u"200"_s << true;
    // The user's, who can send another.
    QTest::newRow("an interrupt is only passed on") << SIGINT << u"0"_s << false;
}

// Today's emulator, started without a game, ignores a termination: after a grace (none here)
// the adapter kills it, so that neither outlives the session that ended, and reports nothing. An
// interrupt it ignores leaves it running: here it notes the interrupt and ends once told to,
// with status 3.
void AdapterProcessTest::killsAnEmulatorThatOutlastsAStop()
{
    QFETCH(int, signal);
    QFETCH(QString, grace);
    QFETCH(bool, killed);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    QVERIFY(QDir().mkpath(emulatorFolder));
    QFile script(emulatorFolder + u"/mame"_s);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The process id is written once the signals are ignored or trapped.
    script.write((u"#!/bin/sh\n"
                  "[ \"$1\" = -showconfig ] && exec /bin/cat '"_s +
                  debianConfigFixture() +
                  u"'\n"
                  "trap 'echo > \"%1/interrupted\"' INT\n"
                  "trap '' TERM HUP\n"
                  "echo $$ > '%1/pid.part'; /bin/mv '%1/pid.part' '%1/pid.txt'\n"
                  "while [ ! -e '%1/go' ]; do /bin/sleep 0.05; done\n"
                  "exit 3\n"_s.arg(emulatorFolder))
                     .toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess adapter;
    adapter.setProgram(adapterWithTestHooks());
    adapter.setArguments({u"pong"_s});
    QProcessEnvironment environment = environmentWithPath(emulatorFolder);
    environment.insert(u"ZENDRIX_MAME_TEST_STOP_GRACE_MS"_s, grace);
    const QString windowText = temporary.filePath(u"window.txt"_s);
    addDisplay(environment, windowText);
    adapter.setProcessEnvironment(environment);
    adapter.start();
    QVERIFY(adapter.waitForStarted());
    const QString pidFile = emulatorFolder + u"/pid.txt"_s;
    QVERIFY(zendrix::testing::waitUntil([&] { return QFileInfo::exists(pidFile); },
                                        [&] { return adapter.state() == QProcess::NotRunning; }));
    QFile recorded(pidFile);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    const auto emulator = static_cast<pid_t>(recorded.readAll().trimmed().toLongLong());
    QVERIFY(emulator > 0);
    const auto killEmulator = qScopeGuard([emulator] { ::kill(emulator, SIGKILL); });
    QVERIFY(::kill(static_cast<pid_t>(adapter.processId()), signal) == 0);
    if (!killed) {
        // Killed, it could note nothing more; the adapter would have ended.
        QVERIFY(zendrix::testing::waitUntil([&] {
            return QFileInfo::exists(emulatorFolder + u"/interrupted"_s) ||
                   adapter.state() == QProcess::NotRunning;
        }));
        QFile go(emulatorFolder + u"/go"_s);
        QVERIFY(go.open(QIODevice::WriteOnly));
    }

    const Run run = finish(adapter);
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, killed ? 128 + SIGKILL : 3);
    QCOMPARE(run.standardError, QByteArray());
    QVERIFY(!windowTextIn(windowText));
    QVERIFY(::kill(emulator, 0) != 0 && errno == ESRCH);
}

void AdapterProcessTest::endsWhatTheWrapperLeftBehind_data()
{
    QTest::addColumn<int>("signal");
    // How the wrapper goes on once its emulator runs.
    QTest::addColumn<QString>("then");
    QTest::addColumn<int>("status");
    QTest::newRow("termination, the wrapper waits") << SIGTERM << u"wait"_s << 128 + SIGTERM;
    // Passed on as a termination, since the emulator has a console.
    QTest::newRow("hang-up, the wrapper waits") << SIGHUP << u"wait"_s << 128 + SIGTERM;
    // No stop at all: the wrapper ends by itself and leaves its emulator running.
    QTest::newRow("the wrapper ends at once") << 0 << u"exit 0"_s << 0;
}

// A wrapper script starts the emulator, which ignores a termination and a hang-up and never
// reads its console. Whether the wrapper ends by the stop or by itself, the adapter ends the
// emulator it left behind once the grace has run out, and reports nothing.
void AdapterProcessTest::endsWhatTheWrapperLeftBehind()
{
    QFETCH(int, signal);
    QFETCH(QString, then);
    QFETCH(int, status);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    QVERIFY(QDir().mkpath(emulatorFolder));
    QFile script(emulatorFolder + u"/mame"_s);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The emulator's process id is written once it ignores the signals.
    script.write((u"#!/bin/sh\n"
                  "[ \"$1\" = -showconfig ] && exec /bin/cat '"_s +
                  debianConfigFixture() +
                  u"'\n"
                  "/bin/sh -c \"trap '' TERM HUP; echo \\$\\$ > '%1/pid.part'; "
                  "/bin/mv '%1/pid.part' '%1/pid.txt'; while :; do /bin/sleep 0.05; done\" &\n"
                  "while [ ! -e '%1/pid.txt' ]; do /bin/sleep 0.01; done\n"
                  "%2\n"_s.arg(emulatorFolder, then))
                     .toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess adapter;
    adapter.setProgram(adapterWithTestHooks());
    adapter.setArguments({u"pong"_s});
    QProcessEnvironment environment = environmentWithPath(emulatorFolder);
    environment.insert(u"ZENDRIX_MAME_TEST_STOP_GRACE_MS"_s, u"200"_s);
    const QString windowText = temporary.filePath(u"window.txt"_s);
    addDisplay(environment, windowText);
    adapter.setProcessEnvironment(environment);
    adapter.start();
    QVERIFY(adapter.waitForStarted());
    const QString pidFile = emulatorFolder + u"/pid.txt"_s;
    QVERIFY(zendrix::testing::waitUntil([&] { return QFileInfo::exists(pidFile); },
                                        [&] { return adapter.state() == QProcess::NotRunning; }));
    QFile recorded(pidFile);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    const auto emulator = static_cast<pid_t>(recorded.readAll().trimmed().toLongLong());
    QVERIFY(emulator > 0);
    const auto killEmulator = qScopeGuard([emulator] { ::kill(emulator, SIGKILL); });
    if (signal != 0)
        QVERIFY(::kill(static_cast<pid_t>(adapter.processId()), signal) == 0);

    const Run run = finish(adapter);
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, status);
    QCOMPARE(run.standardError, QByteArray());
    QVERIFY(!windowTextIn(windowText));
    QVERIFY(::kill(emulator, 0) != 0 && errno == ESRCH);
}

void AdapterProcessTest::showsANamesControlCharactersAsSymbols_data()
{
    QTest::addColumn<QByteArray>("romName");
    QTest::addColumn<QString>("shown");
    QTest::newRow("newline") << QByteArray("pac\nman") << u"pac\u240Aman"_s;
    QTest::newRow("escape sequence") << QByteArray("pac\x1b[31mman") << u"pac\u241B[31mman"_s;
    QTest::newRow("tab") << QByteArray("pac\tman") << u"pac\u2409man"_s;
    QTest::newRow("delete") << QByteArray("pac\x7fman") << u"pac\u2421man"_s;
}

// The emulator gets the name's bytes as they are; the window's title and text and the
// adapter's standard error show its control characters as symbols.
void AdapterProcessTest::showsANamesControlCharactersAsSymbols()
{
    QFETCH(QByteArray, romName);
    QFETCH(QString, shown);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    writeStandIn(emulatorFolder,
                 u"printf '%s' \"$1\" > '"_s + temporary.filePath(u"given.bin"_s) + u"'; exit 5"_s);
    QProcessEnvironment environment = environmentWithPath(emulatorFolder);
    const QString windowText = temporary.filePath(u"window.txt"_s);
    addDisplay(environment, windowText);

    const Run run = runProgram(adapterWithTestHooks(), {QString::fromUtf8(romName)}, environment);
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, 5);
    QFile given(temporary.filePath(u"given.bin"_s));
    QVERIFY(given.open(QIODevice::ReadOnly));
    QCOMPARE(given.readAll(), romName);
    const std::optional<QString> window = windowTextIn(windowText);
    QVERIFY(window);
    QVERIFY2(window->startsWith(shown + u" did not start"_s), qPrintable(*window));
    QVERIFY2(!window->contains(QString::fromUtf8(romName)), qPrintable(*window));
    const QString error = QString::fromUtf8(run.standardError);
    QVERIFY2(error.contains(u"knows no game called "_s + shown), run.standardError.constData());
    QVERIFY2(!run.standardError.contains(romName), run.standardError.constData());
}

void AdapterProcessTest::givesThePadsDefaults_data()
{
    // ZENDRIX_MAME_TEST_PADS: the pads as SDL would report them; empty for none.
    QTest::addColumn<QByteArray>("pads");
    // The person's ctrlr setting.
    QTest::addColumn<QByteArray>("ctrlr");
    // Whether XDG_RUNTIME_DIR is set; else the file is made in TMPDIR.
    QTest::addColumn<bool>("runtimeFolder");
    // The file given, "(none)" for none.
    QTest::addColumn<QString>("expected");
    const QByteArray xbox =
        "0 030000005e0400008e02000047010000,Atari Xbox 360 Game Controller,a:b0,b:b1,back:b6,"
        "guide:b8,leftx:a0,lefty:a1,start:b7,x:b2,y:b3,";
    const QString xboxFile =
        u"<?xml version=\"1.0\"?>\n<mameconfig version=\"10\">\n\t<system name=\"default\">\n"
        "\t\t<input>\n"
        "\t\t\t<port type=\"COIN1\">\n\t\t\t\t<newseq type=\"standard\">KEYCODE_5 OR "
        "JOYCODE_1_BUTTON7</newseq>\n\t\t\t</port>\n"
        "\t\t\t<port type=\"START1\">\n\t\t\t\t<newseq type=\"standard\">KEYCODE_1 OR "
        "JOYCODE_1_BUTTON8</newseq>\n\t\t\t</port>\n"
        "\t\t\t<port type=\"UI_CANCEL\">\n\t\t\t\t<newseq type=\"standard\">KEYCODE_ESC OR "
        "JOYCODE_1_BUTTON7 JOYCODE_1_BUTTON8</newseq>\n\t\t\t</port>\n"
        "\t\t</input>\n\t</system>\n</mameconfig>\n"_s;
    QTest::newRow("a pad") << xbox << QByteArray() << true << xboxFile;
    QTest::newRow("a pad, no runtime folder") << xbox << QByteArray() << false << xboxFile;
    QTest::newRow("no pad") << QByteArray() << QByteArray() << true << u"(none)"_s;
    QTest::newRow("a pad with neither Back nor Start")
        << QByteArray("0 03000000aaaa0000bbbb000000010000,Odd Pad,a:b0,leftx:a0,") << QByteArray()
        << true << u"(none)"_s;
    QTest::newRow("the person's own controller file")
        << xbox << QByteArray("xarcade") << true << u"(none)"_s;
}

// Each pad gets its defaults through a file of the emulator's own format, given as -ctrlr and
// -ctrlrpath after the other arguments, in a private folder that is gone once the game ends.
// Without a pad, or with a controller file of the person's own, nothing is added.
void AdapterProcessTest::givesThePadsDefaults()
{
    QFETCH(QByteArray, pads);
    QFETCH(QByteArray, ctrlr);
    QFETCH(bool, runtimeFolder);
    QFETCH(QString, expected);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    QDir().mkpath(emulatorFolder);
    QFile debian(debianConfigFixture());
    QVERIFY(debian.open(QIODevice::ReadOnly));
    QByteArray settings = debian.readAll();
    if (!ctrlr.isEmpty())
        settings.replace("\nctrlr                     \n",
                         "\nctrlr                     " + ctrlr + '\n');
    QFile config(temporary.filePath(u"showconfig.txt"_s));
    QVERIFY(config.open(QIODevice::WriteOnly) && config.write(settings) == settings.size());
    config.close();
    const QString copy = temporary.filePath(u"given.cfg"_s);
    writeStandIn(
        emulatorFolder,
        u"while [ $# -gt 1 ]; do [ \"$1\" = -ctrlrpath ] && /bin/cp \"$2/$ctrlr.cfg\" '"_s + copy +
            u"'; [ \"$1\" = -ctrlr ] && ctrlr=$2; shift; done"_s,
        ConfigAnswer::Lists, config.fileName());
    QProcessEnvironment environment = environmentWithPath(emulatorFolder);
    const QString runtime = temporary.filePath(u"runtime"_s);
    const QString scratch = temporary.filePath(u"scratch"_s);
    QVERIFY(QDir().mkpath(runtime) && QDir().mkpath(scratch));
    environment.remove(u"XDG_RUNTIME_DIR"_s);
    if (runtimeFolder)
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    environment.insert(u"TMPDIR"_s, scratch);
    if (!pads.isEmpty())
        environment.insert(u"ZENDRIX_MAME_TEST_PADS"_s, QString::fromUtf8(pads));

    const Run run = runProgram(adapterWithTestHooks(), {u"pong"_s}, environment);
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.standardError, QByteArray());
    const std::optional<Recording> recording = recordingIn(emulatorFolder);
    QVERIFY(recording);
    if (expected == u"(none)"_s) {
        QCOMPARE(recording->arguments, (QStringList{u"pong"_s, u"-console"_s}));
        QVERIFY(!QFileInfo::exists(copy));
    } else {
        QCOMPARE(recording->arguments.size(), 6);
        QCOMPARE(recording->arguments.mid(0, 4),
                 (QStringList{u"pong"_s, u"-console"_s, u"-ctrlr"_s, u"zendrix-pads"_s}));
        const QString folder = recording->arguments[5];
        QCOMPARE(recording->arguments[4], u"-ctrlrpath"_s);
        QVERIFY2(folder.startsWith(
                     (runtimeFolder ? runtime + u"/zendrix/pads-"_s : scratch + u"/pads-"_s)),
                 qPrintable(folder));
        QFile given(copy);
        QVERIFY(given.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(given.readAll()), expected);
        QVERIFY(!QFileInfo::exists(folder));
    }
    if (runtimeFolder)
        QCOMPARE(QDir(runtime + u"/zendrix"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    QCOMPARE(QDir(scratch).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void AdapterProcessTest::neverGivesTheEmulatorANameThatReadsAsAnOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    // ZENDRIX_ROM_FILE; empty for none.
    QTest::addColumn<QString>("romFile");
    // How the stand-in answers -showconfig: today's emulator or one of the legacy switches.
    QTest::addColumn<ConfigAnswer>("answer");
    QTest::addColumn<QString>("summary");
    // What the window says besides.
    QTest::addColumn<QString>("advice");
    const QStringList switches = words(initialStateSwitches());
    const QString dash = u"No game's name begins with \"-\""_s;
    QTest::newRow("a command of the emulator's")
        << QStringList{u"-createconfig"_s} + switches << u"-createconfig.zip"_s
        << ConfigAnswer::Lists << u"The emulator knows no game called -createconfig."_s << dash;
    QTest::newRow("a ROM name that reads like a switch")
        << QStringList{u"-sr"_s} + switches << QString() << ConfigAnswer::Lists
        << u"The emulator knows no game called -sr."_s << dash;
    QTest::newRow("to an emulator of the legacy switches too")
        << QStringList{u"-listxml"_s} + switches << QString() << ConfigAnswer::Fails
        << u"The emulator knows no game called -listxml."_s << dash;
    QTest::newRow("the words of a name split at its spaces")
        << words(u"pong -wavwrite victim"_s) + switches << u"pong -wavwrite victim.zip"_s
        << ConfigAnswer::Lists << u"\"pong -wavwrite victim\" cannot be a game's name."_s
        << u"\"-wavwrite\" is none of them"_s;
    QTest::newRow("to an emulator of the legacy switches, split words")
        << words(u"pong -wavwrite victim"_s) + switches << QString() << ConfigAnswer::Fails
        << u"\"pong -wavwrite victim\" cannot be a game's name."_s
        << u"\"-wavwrite\" is none of them"_s;
    QTest::newRow("an option after the switches")
        << QStringList{u"pong"_s} + switches + QStringList{u"-rompath"_s, u"/roms"_s} << QString()
        << ConfigAnswer::Lists
        << u"\"-rompath\" is none of Zendrix's switches, so the emulator was not started on pong."_s
        << u"Leave \"-rompath\" out."_s;
}

// A ROM file picked as "-createconfig.zip" would have today's emulator write its settings
// files instead of starting a game, and one whose words reached it apart, as a front-end that
// split names at spaces gave them, could have it do anything its options do: the adapter starts
// nothing, does not even ask the emulator for its settings, and ends as if the emulator knew no
// such game, with or without --print.
void AdapterProcessTest::neverGivesTheEmulatorANameThatReadsAsAnOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, romFile);
    QFETCH(ConfigAnswer, answer);
    QFETCH(QString, summary);
    QFETCH(QString, advice);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    writeStandIn(emulatorFolder, {}, answer);
    QProcessEnvironment environment = environmentWithPath(emulatorFolder);
    if (!romFile.isEmpty()) {
        environment.insert(u"ZENDRIX_ROM_FOLDER"_s, temporary.path());
        environment.insert(u"ZENDRIX_ROM_FILE"_s, romFile);
    }
    const QString windowText = temporary.filePath(u"window.txt"_s);
    addDisplay(environment, windowText);
    const QByteArray firstLine = "zendrix-mame: " + summary.toUtf8() + '\n';

    const Run run = runProgram(adapterWithTestHooks(), arguments, environment);
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, 5);
    QVERIFY2(run.standardError.startsWith(firstLine), run.standardError.constData());
    QVERIFY(!recordingIn(emulatorFolder));
    QVERIFY(!QFileInfo::exists(emulatorFolder + u"/probe-environment.txt"_s));
    const std::optional<QString> shown = windowTextIn(windowText);
    QVERIFY(shown);
    QVERIFY2(shown->contains(summary), qPrintable(*shown));
    QVERIFY2(shown->contains(advice), qPrintable(*shown));

    QFile::remove(windowText);
    const Run printed =
        runProgram(adapterWithTestHooks(), QStringList{u"--print"_s} + arguments, environment);
    QVERIFY2(printed.finished, printed.standardError.constData());
    QCOMPARE(printed.exitCode, 5);
    QCOMPARE(printed.standardOutput, QByteArray());
    QVERIFY2(printed.standardError.startsWith(firstLine), printed.standardError.constData());
    QVERIFY(!windowTextIn(windowText));
    QVERIFY(!QFileInfo::exists(emulatorFolder + u"/probe-environment.txt"_s));
}

// A process that the emulator leaves behind while it shows its settings holds their stream
// open: the settings are read all the same, once the emulator has ended.
void AdapterProcessTest::readsTheSettingsOnceTheProbeHasEnded()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    writeStandIn(emulatorFolder, {}, ConfigAnswer::ListsAndLeavesAProcess);

    const Run run = runProgram(installedAdapter(), words(u"pacman "_s + initialStateSwitches()),
                               environmentWithPath(emulatorFolder));
    QFile leftover(emulatorFolder + u"/leftover.txt"_s);
    if (leftover.open(QIODevice::ReadOnly))
        ::kill(static_cast<pid_t>(leftover.readAll().trimmed().toLongLong()), SIGKILL);
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.standardError, QByteArray());
    const std::optional<Recording> recording = recordingIn(emulatorFolder);
    QVERIFY(recording);
    QCOMPARE(recording->arguments,
             words(u"pacman -effect none -keepaspect -nowaitvsync -console"_s));
}

// Standard error passes through whole; the report keeps only its last 200 lines.
void AdapterProcessTest::keepsTheLastLinesOfStandardError()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    writeStandIn(emulatorFolder,
                 u"i=1; while [ $i -le 250 ]; do echo \"line $i\" >&2; i=$((i+1)); done; exit 3"_s);

    const Run run =
        runProgram(installedAdapter(), {u"pong"_s}, environmentWithPath(emulatorFolder));
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, 3);
    QByteArray passedThrough;
    for (int line = 1; line <= 250; ++line)
        passedThrough += "line " + QByteArray::number(line) + '\n';
    QVERIFY(run.standardError.startsWith(passedThrough));
    const QByteArray report = run.standardError.mid(passedThrough.size());
    QVERIFY2(report.startsWith("zendrix-mame: The emulator stopped with status 3 (a fatal "
                               "error).\n\nThe emulator said:\n    line 51\n    line 52\n"),
             report.constData());
    QVERIFY(report.contains("    line 250\n\nWhat to do: "));
    QCOMPARE(report.count("    line "), 200);
}

// A process the emulator leaves behind, writing on to the standard error it shares, keeps the
// stream open for ever: the adapter ends with the emulator all the same. The writer ends once
// nobody reads.
void AdapterProcessTest::endsWhenTheEmulatorEndsWhatItLeftBehindWritesOn()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    writeStandIn(emulatorFolder, u"(while :; do echo left behind; done) >&2 & exit 9"_s);

    const Run run =
        runProgram(installedAdapter(), {u"pong"_s}, environmentWithPath(emulatorFolder));
    QVERIFY2(run.finished, run.standardError.right(2000).constData());
    QCOMPARE(run.exitCode, 9);
    QVERIFY(run.standardError.contains("zendrix-mame: The emulator stopped with status 9.\n"));
}

void AdapterProcessTest::showsTheWindowOnlyWithADisplay_data()
{
    QTest::addColumn<QString>("display");
    QTest::newRow("X11") << u"DISPLAY"_s;
    QTest::newRow("Wayland") << u"WAYLAND_DISPLAY"_s;
    QTest::newRow("no display") << QString();
}

// The report is on standard error in any case, and in a window when there is a display.
void AdapterProcessTest::showsTheWindowOnlyWithADisplay()
{
    QFETCH(QString, display);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    writeStandIn(emulatorFolder,
                 u"/bin/cat '"_s + fixture(u"stderr-unknown-system.txt"_s) + u"' >&2; exit 5"_s);
    const QString windowText = temporary.filePath(u"window.txt"_s);
    QProcessEnvironment environment = environmentWithPath(emulatorFolder);
    if (display.isEmpty()) {
        environment.insert(u"ZENDRIX_MAME_TEST_WINDOW_TEXT"_s, windowText);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    } else {
        addDisplay(environment, windowText, display);
    }

    const Run run = runProgram(adapterWithTestHooks(), words(u"galagx "_s + initialStateSwitches()),
                               environment);
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, 5);
    QVERIFY2(run.standardError.contains("zendrix-mame: The emulator knows no game called galagx."),
             run.standardError.constData());
    const std::optional<QString> shown = windowTextIn(windowText);
    QCOMPARE(bool(shown), !display.isEmpty());
    if (shown) {
        QVERIFY2(shown->startsWith(
                     u"galagx did not start\nThe emulator knows no game called galagx.\n"_s),
                 qPrintable(*shown));
        QVERIFY2(shown->contains(u"galaga            Galaga (Namco rev. B)"_s), qPrintable(*shown));
    }
}

namespace {

// A display number that no X server of this machine uses.
int unusedDisplayNumber()
{
    for (int display = 5000; display < 6000; ++display)
        if (!QFileInfo::exists(u"/tmp/.X11-unix/X%1"_s.arg(display)) &&
            !QFileInfo::exists(u"/tmp/.X%1-lock"_s.arg(display)))
            return display;
    qFatal("no unused display number");
}

// An X server that takes connections and never answers, on the abstract socket that a client of
// display `number` tries first; closed when it goes.
class SilentXServer
{
public:
    SilentXServer()
    {
        for (m_display = unusedDisplayNumber(); m_display < 6000; ++m_display) {
            m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = "/tmp/.X11-unix/X" + QByteArray::number(m_display);
            std::memcpy(address.sun_path + 1, name.constData(), name.size());
            const auto length = static_cast<socklen_t>(sizeof(sa_family_t) + 1 + name.size());
            if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                ::listen(m_socket, 8) == 0)
                return;
            ::close(m_socket);
        }
        qFatal("no abstract X socket could be taken");
    }
    ~SilentXServer() { ::close(m_socket); }
    SilentXServer(const SilentXServer&) = delete;
    SilentXServer& operator=(const SilentXServer&) = delete;

    QString display() const { return u":%1"_s.arg(m_display); }

private:
    int m_display = 0;
    int m_socket = -1;
};

// A compositor that takes connections and never answers: a socket that listens and nothing more.
class SilentCompositor
{
public:
    explicit SilentCompositor(const QString& path) : m_socket(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(path);
        std::memcpy(address.sun_path, bytes.constData(), bytes.size());
        if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_socket, 8) != 0)
            qFatal("cannot listen on %s", bytes.constData());
    }
    ~SilentCompositor() { ::close(m_socket); }
    SilentCompositor(const SilentCompositor&) = delete;
    SilentCompositor& operator=(const SilentCompositor&) = delete;

private:
    int m_socket;
};

// Whether a program listens on the socket at `path`.
bool acceptsConnections(const QString& path)
{
    const int socketEnd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(address.sun_path, bytes.constData(),
                std::min(sizeof address.sun_path - 1, std::size_t(bytes.size())));
    const bool accepted =
        ::connect(socketEnd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socketEnd);
    return accepted;
}

// A real display server, by default stopped with SIGSTOP once it listens: it takes connections
// and answers none, as a server does that hangs. Continued and ended when it goes.
class DisplayServer
{
public:
    explicit DisplayServer(bool stopped = true) : m_stopped(stopped) {}

    // False when the server could not be started, or ended before `listens`, asked with what it
    // has written on standard output so far, says that it listens.
    bool start(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment,
               const std::function<bool(const QByteArray&)>& listens)
    {
        m_server.setProcessEnvironment(environment);
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start(program, arguments);
        if (!m_server.waitForStarted(zendrix::testing::deadlineMs))
            return false;
        QByteArray output;
        const bool ready = QTest::qWaitFor(
            [&] {
                output += m_server.readAllStandardOutput();
                return m_server.state() != QProcess::Running || listens(output);
            },
            zendrix::testing::deadlineMs);
        // A server that ended has no process to stop: its id is no longer its own.
        if (!ready || m_server.state() != QProcess::Running)
            return false;
        return !m_stopped || ::kill(pid_t(m_server.processId()), SIGSTOP) == 0;
    }
    ~DisplayServer()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_server.processId()), SIGCONT);
        m_server.kill();
        m_server.waitForFinished(zendrix::testing::deadlineMs);
    }
    DisplayServer(const DisplayServer&) = delete;
    DisplayServer& operator=(const DisplayServer&) = delete;

private:
    bool m_stopped;
    QProcess m_server;
};

// Xvfb on a display that it finds free itself; its number, nothing when it cannot be started.
// It writes the number once it listens.
std::optional<int> startXServer(DisplayServer& server)
{
    int number = -1;
    const bool started =
        server.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s},
                     QProcessEnvironment::systemEnvironment(), [&number](const QByteArray& output) {
                         if (!output.endsWith('\n'))
                             return false;
                         number = output.trimmed().toInt();
                         return acceptsConnections(u"/tmp/.X11-unix/X%1"_s.arg(number));
                     });
    return started ? std::optional<int>(number) : std::nullopt;
}

// Weston on the socket `name` in `runtimeFolder`; false when it cannot be started.
bool startCompositor(DisplayServer& server, const QString& runtimeFolder, const QString& name)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeFolder);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    environment.remove(u"DISPLAY"_s);
    const QString socket = runtimeFolder + u'/' + name;
    // The socket's file is there before the compositor listens on it.
    return server.start(u"weston"_s,
                        {u"--backend=headless-backend.so"_s, u"--use-pixman"_s,
                         u"--socket="_s + name, u"--idle-time=0"_s},
                        environment,
                        [&socket](const QByteArray&) { return acceptsConnections(socket); });
}

// A socket file that nobody listens on any more, as a compositor that has gone leaves it.
QString deadSocket(const QString& path)
{
    const int socketEnd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(address.sun_path, bytes.constData(), bytes.size());
    if (::bind(socketEnd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        qFatal("cannot bind %s", bytes.constData());
    ::close(socketEnd);
    return path;
}

} // namespace

void AdapterProcessTest::reportsOnStandardErrorAloneWhenNoWindowCanOpen_data()
{
    // DISPLAY and WAYLAND_DISPLAY: "no server", "silent" (a listener that never answers),
    // "stopped" (a real server stopped with SIGSTOP) or empty for unset; QT_QPA_PLATFORM, empty
    // for unset.
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("platform");
    QTest::newRow("an X display without a server") << u"no server"_s << QString() << QString();
    QTest::newRow("an X server that never answers") << u"silent"_s << QString() << QString();
    QTest::newRow("a stopped X server") << u"stopped"_s << QString() << QString();
    QTest::newRow("a compositor that never answers") << QString() << u"silent"_s << QString();
    QTest::newRow("a stopped compositor") << QString() << u"stopped"_s << QString();
    QTest::newRow("a stopped compositor chosen for Qt")
        << QString() << u"stopped"_s << u"wayland"_s;
    QTest::newRow("a Wayland socket nobody listens on") << QString() << u"no server"_s << QString();
    QTest::newRow("both, neither answers") << u"no server"_s << u"no server"_s << QString();
    QTest::newRow("X chosen for Qt, no server") << u"no server"_s << QString() << u"xcb"_s;
    QTest::newRow("Wayland, then X chosen for Qt, neither answers")
        << u"no server"_s << u"no server"_s << u"wayland;xcb"_s;
}

// A DISPLAY left from a session that is gone: the report goes to standard error, and the adapter
// ends with the emulator's status, as without a display.
void AdapterProcessTest::reportsOnStandardErrorAloneWhenNoWindowCanOpen()
{
    QFETCH(QString, x);
    QFETCH(QString, wayland);
    QFETCH(QString, platform);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    writeStandIn(emulatorFolder,
                 u"/bin/cat '"_s + fixture(u"stderr-unknown-system.txt"_s) + u"' >&2; exit 5"_s);
    const QString windowText = temporary.filePath(u"window.txt"_s);
    QProcessEnvironment environment = environmentWithPath(emulatorFolder);
    environment.remove(u"QT_QPA_PLATFORM"_s);
    environment.insert(u"ZENDRIX_MAME_TEST_WINDOW_TEXT"_s, windowText);
    // No display here answers: it is waited for as briefly as a test may.
    environment.insert(u"ZENDRIX_MAME_TEST_WINDOW_LIMIT_MS"_s, u"100"_s);
    std::optional<SilentXServer> silent;
    DisplayServer stoppedX;
    if (x == u"silent"_s) {
        silent.emplace();
        environment.insert(u"DISPLAY"_s, silent->display());
    } else if (x == u"stopped"_s) {
        const std::optional<int> number = startXServer(stoppedX);
        if (!number)
            QSKIP("Xvfb cannot be started");
        environment.insert(u"DISPLAY"_s, u":%1"_s.arg(*number));
    } else if (!x.isEmpty()) {
        environment.insert(u"DISPLAY"_s, u":%1"_s.arg(unusedDisplayNumber()));
    }
    std::optional<SilentCompositor> silentCompositor;
    DisplayServer stoppedCompositor;
    // Weston wants a runtime folder of its own, and the socket's path must be short.
    QTemporaryDir runtime(u"/tmp/zendrix-runtime-XXXXXX"_s);
    QVERIFY(runtime.isValid());
    QVERIFY(QFile::setPermissions(runtime.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (wayland == u"silent"_s) {
        silentCompositor.emplace(runtime.filePath(u"wayland-silent"_s));
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        environment.insert(u"WAYLAND_DISPLAY"_s, u"wayland-silent"_s);
    } else if (wayland == u"stopped"_s) {
        if (!startCompositor(stoppedCompositor, runtime.path(), u"wayland-stopped"_s))
            QSKIP("weston cannot be started");
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        environment.insert(u"WAYLAND_DISPLAY"_s, u"wayland-stopped"_s);
    } else if (!wayland.isEmpty()) {
        environment.insert(u"WAYLAND_DISPLAY"_s, deadSocket(temporary.filePath(u"wayland-0"_s)));
    }
    if (!platform.isEmpty())
        environment.insert(u"QT_QPA_PLATFORM"_s, platform);

    const Run run = runProgram(adapterWithTestHooks(), words(u"galagx "_s + initialStateSwitches()),
                               environment);
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, 5);
    QVERIFY2(run.standardError.contains("zendrix-mame: The emulator knows no game called galagx."),
             run.standardError.constData());
    QVERIFY(!windowTextIn(windowText));
}

// A file that is there and may run but is no program this system can start.
void AdapterProcessTest::tellsWhenTheEmulatorCannotStart()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulator = temporary.filePath(u"mame"_s);
    QFile script(emulator);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/nonexistent/interpreter\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment environment = environmentWithPath(temporary.path());
    const QString windowText = temporary.filePath(u"window.txt"_s);
    addDisplay(environment, windowText);

    const Run run = runProgram(adapterWithTestHooks(), {u"pong"_s}, environment);
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, 126);
    const QByteArray summary =
        "The emulator " + emulator.toUtf8() + " cannot be started: No such file or directory.";
    QVERIFY2(run.standardError.contains("zendrix-mame: " + summary), run.standardError.constData());
    const std::optional<QString> shown = windowTextIn(windowText);
    QVERIFY(shown);
    QVERIFY2(shown->contains(QString::fromUtf8(summary)), qPrintable(*shown));
}

void AdapterProcessTest::printsUsageAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("--help") << QStringList{u"--help"_s}
                            << QByteArray("Usage: zendrix-mame ROMNAME [LEGACY-SWITCH...]\n");
    QTest::newRow("--version") << QStringList{u"--version"_s} << QByteArray("zendrix-mame 0.001\n");
    // With more arguments it is a ROM name like any other, one that no game has.
    QTest::newRow("--help and more") << QStringList{u"--help"_s, u"-notweak"_s} << QByteArray();
}

void AdapterProcessTest::printsUsageAndVersion()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, output);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    writeStandIn(emulatorFolder);

    const Run run = runProgram(installedAdapter(), arguments, environmentWithPath(emulatorFolder));
    QVERIFY2(run.finished, run.standardError.constData());
    const std::optional<Recording> recording = recordingIn(emulatorFolder);
    if (output.isEmpty()) {
        QCOMPARE(run.exitCode, 5);
        QVERIFY2(run.standardError.startsWith(
                     "zendrix-mame: The emulator knows no game called --help.\n"),
                 run.standardError.constData());
        QVERIFY(!recording);
    } else {
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardError, QByteArray());
        QVERIFY(!recording);
        QVERIFY2(run.standardOutput.startsWith(output), run.standardOutput.constData());
    }
}

// The build gives each build of the adapter its fallback, which --help and the man page of that
// build name: the test build's is not the installed one's.
void AdapterProcessTest::namesTheBuildsFallback()
{
    const QString fallback = QString::fromUtf8(ZENDRIX_MAME_TEST_VARIANT_FALLBACK);
    QVERIFY(fallback != u"/usr/games/mame"_s);
    const Run run = runProgram(adapterWithTestHooks(), {u"--help"_s}, environmentWithPath({}));
    QVERIFY2(run.finished && run.exitCode == 0, run.standardError.constData());
    const QString usage = QString::fromUtf8(run.standardOutput);
    QVERIFY2(usage.contains(fallback) && !usage.contains(u"/usr/games/mame"_s), qPrintable(usage));

    QFile manPage(QString::fromUtf8(ZENDRIX_MAME_TEST_VARIANT_MAN_PAGE));
    QVERIFY(manPage.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(manPage.readAll());
    QVERIFY2(page.contains(u".BR "_s + fallback + u" ."_s), qPrintable(page));
    QVERIFY(!page.contains(u"/usr/games/mame"_s));
}

// --help says that the ROM name is one argument, and which switches alone may follow it.
void AdapterProcessTest::helpTellsWhatANameMayHold()
{
    const Run run = runProgram(installedAdapter(), {u"--help"_s}, environmentWithPath({}));
    QVERIFY2(run.finished && run.exitCode == 0, run.standardError.constData());
    const QString usage = QString::fromUtf8(run.standardOutput).simplified();
    for (const QString& part :
         {u"ROMNAME is one argument, spaces and all. A ROMNAME that begins with \"-\" is no "
          "game's name"_s,
          u"anything else starts nothing and ends with status 5"_s,
          u"-soundcard 0|1|3|4|5|6|7 -320x200 -320x240 -400x300 -640x400 -640x480 -800x600 "
          "-1024x768 -monitor standard|pal|ntsc|arcade -sr 8000|11025|22050|44100 -ror -rol "
          "-flipx -flipy -depth 8|16 -tweak -notweak -stretch -nostretch -scanlines "
          "-noscanlines -vsync -novsync -triplebuffer -notriplebuffer -Stereo -nostereo "
          "-ym3812opl -noym3812opl"_s})
        QVERIFY2(usage.contains(part), qPrintable(part + u"\n--- not in ---\n"_s + usage));
}

namespace {

// A home whose mame.ini has the emulator run without video and sound and end after two
// emulated seconds; the working folder of the runs.
std::optional<QProcessEnvironment> realEmulatorEnvironment(const QTemporaryDir& home)
{
    if (!QDir(home.path()).mkpath(u".mame"_s))
        return std::nullopt;
    QFile settings(home.filePath(u".mame/mame.ini"_s));
    if (!settings.open(QIODevice::WriteOnly))
        return std::nullopt;
    settings.write("video none\nsound none\nseconds_to_run 2\n");
    settings.close();
    QProcessEnvironment environment =
        environmentWithPath(u"/usr/local/bin:/usr/bin:/bin:/usr/games"_s);
    environment.insert(u"HOME"_s, home.path());
    return environment;
}

// An archive that is none: to the emulator a ROM set it finds but cannot read.
bool writeBrokenSet(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("not an archive\n") > 0;
}

// A ZIP archive that holds one file, stored as it is; its CRC-32 is given, not computed here.
bool writeZip(const QString& path, const QByteArray& name, const QByteArray& content, quint32 crc)
{
    const QByteArray zip = zendrix::testing::storedZip(name, content, crc);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(zip) == zip.size();
}

// A ROM set at `path` made as told: "junk", bytes that are no archive, or "one wrong file", a
// readable ZIP that holds pacman.6e with other contents.
bool writeSet(const QString& path, const QString& kind)
{
    if (kind == u"junk"_s)
        return writeBrokenSet(path);
    return writeZip(path, "pacman.6e", "abc", 0x352441c2);
}

} // namespace

void AdapterProcessTest::startsTheRealEmulator_data()
{
    QTest::addColumn<QString>("switches");
    QTest::newRow("initial state") << initialStateSwitches();
    QTest::newRow("every group chosen") << everyGroupChosenSwitches();
    QTest::newRow("other states") << otherStatesSwitches();
}

// Debian's emulator runs the pong driver, which needs no ROM files, for two emulated seconds
// without video or sound and exits with status 0, and no window opens; given the legacy
// switches itself, it refuses them.
void AdapterProcessTest::startsTheRealEmulator()
{
    if (!QFileInfo(realEmulator).isExecutable())
        QSKIP("the emulator is not installed at /usr/games/mame (Debian package mame)");
    QFETCH(QString, switches);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    std::optional<QProcessEnvironment> environment = realEmulatorEnvironment(home);
    QVERIFY(environment);
    const QStringList arguments = QStringList{u"pong"_s} + words(switches);

    const Run refused = runProgram(realEmulator, arguments, *environment, home.path());
    QVERIFY2(refused.finished && refused.exitCode != 0, refused.standardError.constData());

    const QString windowText = home.filePath(u"window.txt"_s);
    addDisplay(*environment, windowText);
    environment->insert(u"ZENDRIX_ROM_FOLDER"_s, home.path());
    environment->insert(u"ZENDRIX_ROM_FILE"_s, u"pong.zip"_s);
    const Run run = runProgram(adapterWithTestHooks(), arguments, *environment, home.path());
    QVERIFY2(run.finished, run.standardError.constData());
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
    QVERIFY2(!run.standardError.contains("zendrix-mame"), run.standardError.constData());
    QVERIFY(!windowTextIn(windowText));
}

void AdapterProcessTest::aSystemStopKeepsTheRealEmulatorsSettings_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("termination") << SIGTERM;
    QTest::newRow("hang-up") << SIGHUP;
}

// Debian's emulator ignores a termination; told through its console, it ends as Esc ends it,
// writing its settings, and well within the grace: this one is longer than the test waits, so a
// kill could only come after the test has failed. Nothing is reported.
void AdapterProcessTest::aSystemStopKeepsTheRealEmulatorsSettings()
{
    if (!QFileInfo(realEmulator).isExecutable())
        QSKIP("the emulator is not installed at /usr/games/mame (Debian package mame)");
    QFETCH(int, signal);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    std::optional<QProcessEnvironment> environment = realEmulatorEnvironment(home);
    QVERIFY(environment);
    // Runs until it is stopped.
    QFile settings(home.filePath(u".mame/mame.ini"_s));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("video none\nsound none\n");
    settings.close();
    const QString windowText = home.filePath(u"window.txt"_s);
    addDisplay(*environment, windowText);
    environment->insert(u"ZENDRIX_MAME_TEST_STOP_GRACE_MS"_s,
                        QString::number(2 * zendrix::testing::deadlineMs));

    QProcess adapter;
    adapter.setProgram(adapterWithTestHooks());
    adapter.setArguments({u"pong"_s});
    adapter.setProcessEnvironment(*environment);
    adapter.setWorkingDirectory(home.path());
    adapter.start();
    QVERIFY(adapter.waitForStarted());
    // The console's prompt shows once the machine runs.
    QByteArray output;
    QVERIFY(zendrix::testing::waitUntil(
        [&] { return (output += adapter.readAllStandardOutput()).contains("[MAME]"); },
        [&] { return adapter.state() == QProcess::NotRunning; }));
    QVERIFY(!QFileInfo::exists(home.filePath(u".mame/cfg/pong.cfg"_s)));
    // Should the test fail, the emulator, which runs without end, goes with it.
    QFile children(u"/proc/%1/task/%1/children"_s.arg(adapter.processId()));
    QVERIFY(children.open(QIODevice::ReadOnly));
    const auto emulator = static_cast<pid_t>(children.readAll().trimmed().toLongLong());
    QVERIFY(emulator > 0);
    const auto killEmulator = qScopeGuard([emulator] { ::kill(emulator, SIGKILL); });
    QVERIFY(::kill(static_cast<pid_t>(adapter.processId()), signal) == 0);

    const Run run = finish(adapter);
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(!run.standardError.contains("zendrix-mame"), run.standardError.constData());
    QVERIFY(!windowTextIn(windowText));
    QFile written(home.filePath(u".mame/cfg/pong.cfg"_s));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains("<system name=\"pong\""));
}

void AdapterProcessTest::tellsWhyTheRealEmulatorFailed_data()
{
    // The ROM name, and the ROM file picked in the front-end (empty for none).
    QTest::addColumn<QString>("romName");
    QTest::addColumn<QString>("romFile");
    // Where a set is put: "picked", the picked folder, or "home", ~/mame/roms, where Debian's
    // emulator looks; and what it is made of (writeSet()).
    QTest::addColumn<QString>("setIn");
    QTest::addColumn<QString>("setKind");
    QTest::addColumn<int>("status");
    // What the window must say, and what it must not, "(picked)" and "(home)" standing for
    // those folders.
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("notShown");
    QTest::newRow("an unknown name")
        << u"galagx"_s << QString() << QString() << QString() << 5
        << QStringList{u"galagx did not start\n"_s, u"The emulator knows no game called galagx."_s,
                       u"Unknown system 'galagx'"_s, u"galaga            Galaga (Namco rev. B)"_s}
        << QStringList{};
    // Never to put a file where it already is.
    QTest::newRow("a junk pacman.zip in the picked folder")
        << u"pacman"_s << u"pacman.zip"_s << u"picked"_s << u"junk"_s << 2
        << QStringList{u"pacman did not start\n"_s,
                       u"pacman.zip in (picked) is not a readable ZIP archive."_s,
                       u"unzip: (picked)/pacman.zip couldn't find ECD"_s,
                       u"Fatal error: Required files are missing, the machine cannot be run."_s,
                       u"Replace it with a good copy of the ROM set"_s}
        << QStringList{u"Put "_s, u"It looked for the game's files in:"_s};
    QTest::newRow("a junk set in the configured folders")
        << u"pacman"_s << u"pacman.zip"_s << u"home"_s << u"junk"_s << 2
        << QStringList{u"pacman.zip in (home)/mame/roms is not a readable ZIP archive."_s,
                       u"unzip: (home)/mame/roms/pacman.zip couldn't find ECD"_s}
        << QStringList{u"Put "_s};
    QTest::newRow(".7z: the machine keeps its last letter")
        << u"galag"_s << u"galaga.7z"_s << u"picked"_s << u"junk"_s << 2
        << QStringList{u"galaga did not start\n"_s,
                       u"galaga.7z in (picked) is not a readable 7z archive."_s,
                       u"un7z: error opening (picked)/galaga.7z as 7z archive"_s}
        << QStringList{u"Put "_s};
    QTest::newRow("a ZIP that holds one wrong file")
        << u"pacman"_s << u"pacman.zip"_s << u"picked"_s << u"one wrong file"_s << 2
        << QStringList{u"pacman.zip in (picked) is incomplete or made for another version of the "
                       "emulator"_s,
                       u"pacman.6e WRONG LENGTH (expected: 00001000 found: 00000003)"_s,
                       u"pacman.6f NOT FOUND (tried in pacman puckman)"_s,
                       u"It looked for the game's files in:\n(picked)\n(home)/mame/roms\n"_s}
        << QStringList{u"Put "_s, u"not a readable"_s};
    QTest::newRow("no set in any folder")
        << u"pacman"_s << u"pacman.zip"_s << QString() << QString() << 2
        << QStringList{u"The emulator could not start pacman: files the game needs are missing "
                       "or wrong."_s,
                       u"pacman.6e NOT FOUND (tried in pacman puckman)"_s,
                       u"It looked for the game's files in:\n(picked)\n(home)/mame/roms\n"_s,
                       u"Put the complete ROM set pacman.zip into one of these folders"_s}
        << QStringList{u"incomplete"_s, u"not a readable"_s};
}

// Debian's emulator fails, and the adapter's window says why in the emulator's own words.
void AdapterProcessTest::tellsWhyTheRealEmulatorFailed()
{
    if (!QFileInfo(realEmulator).isExecutable())
        QSKIP("the emulator is not installed at /usr/games/mame (Debian package mame)");
    QFETCH(QString, romName);
    QFETCH(QString, romFile);
    QFETCH(QString, setIn);
    QFETCH(QString, setKind);
    QFETCH(int, status);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    std::optional<QProcessEnvironment> environment = realEmulatorEnvironment(home);
    QVERIFY(environment);
    const QString picked = home.filePath(u"picked roms"_s);
    QVERIFY(QDir().mkpath(picked));
    QVERIFY(QDir().mkpath(home.filePath(u"mame/roms"_s)));
    if (!setIn.isEmpty()) {
        const QString folder = setIn == u"picked"_s ? picked : home.filePath(u"mame/roms"_s);
        QVERIFY(writeSet(folder + u'/' + romFile, setKind));
    }
    if (!romFile.isEmpty()) {
        environment->insert(u"ZENDRIX_ROM_FOLDER"_s, picked);
        environment->insert(u"ZENDRIX_ROM_FILE"_s, romFile);
    }
    const QString windowText = home.filePath(u"window.txt"_s);
    addDisplay(*environment, windowText);

    const Run run =
        runProgram(adapterWithTestHooks(), words(romName + u' ' + initialStateSwitches()),
                   *environment, home.path());
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, status);
    const std::optional<QString> text = windowTextIn(windowText);
    QVERIFY2(text, run.standardError.constData());
    const auto withFolders = [&](QString part) {
        return part.replace(u"(picked)"_s, picked).replace(u"(home)"_s, home.path());
    };
    for (const QString& part : shown)
        QVERIFY2(text->contains(withFolders(part)),
                 qPrintable(withFolders(part) + u"\n--- not in ---\n"_s + *text));
    for (const QString& part : notShown)
        QVERIFY2(!text->contains(withFolders(part)),
                 qPrintable(withFolders(part) + u"\n--- in ---\n"_s + *text));
}

// Given "-createconfig" first, Debian's emulator writes mame.ini, plugin.ini and ui.ini into the
// current folder, starts no game and ends with status 0.
void AdapterProcessTest::neverRunsTheRealEmulatorsCommands()
{
    if (!QFileInfo(realEmulator).isExecutable())
        QSKIP("the emulator is not installed at /usr/games/mame (Debian package mame)");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    std::optional<QProcessEnvironment> environment = realEmulatorEnvironment(home);
    QVERIFY(environment);
    const QString current = home.filePath(u"current"_s);
    QVERIFY(QDir().mkpath(current));
    environment->insert(u"ZENDRIX_ROM_FOLDER"_s, current);
    environment->insert(u"ZENDRIX_ROM_FILE"_s, u"-createconfig.zip"_s);

    const Run run =
        runProgram(installedAdapter(), words(u"-createconfig "_s + initialStateSwitches()),
                   *environment, current);
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, 5);
    QCOMPARE(QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{});
    QCOMPARE(QDir(home.filePath(u".mame"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{u"mame.ini"_s});
}

void AdapterProcessTest::nothingInANameReachesTheRealEmulator_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("summary");
    for (const OptionInName& option : optionsInNames) {
        for (const char* position : positionsInName) {
            const QString name = nameWith(option.words, position);
            // First, the name's first word reads as an option itself; else its words are no
            // switches of Zendrix's.
            const QString summary =
                qstrcmp(position, "first") == 0
                    ? u"The emulator knows no game called "_s + name.section(u' ', 0, 0) + u'.'
                    : u'"' + name + u"\" cannot be a game's name."_s;
            QTest::addRow("%s, %s", option.option, position) << name << summary;
        }
    }
}

// A caller that splits a ROM file's name at its spaces, as a front-end once did, hands the
// adapter its words as arguments: nothing of them reaches Debian's emulator, whose files,
// current folder and home stay as they were, and the window says why.
void AdapterProcessTest::nothingInANameReachesTheRealEmulator()
{
    if (!QFileInfo(realEmulator).isExecutable())
        QSKIP("the emulator is not installed at /usr/games/mame (Debian package mame)");
    QFETCH(QString, name);
    QFETCH(QString, summary);
    QTemporaryDir root;
    QTemporaryDir outside;
    QVERIFY(root.isValid() && outside.isValid());
    const std::optional<HomeAndFolder> folders = homeAndFolder(root);
    QVERIFY(folders);
    QVERIFY(QFile(folders->roms + u'/' + name + u".zip"_s).open(QIODevice::WriteOnly));
    QProcessEnvironment environment =
        environmentWithPath(u"/usr/local/bin:/usr/bin:/bin:/usr/games"_s);
    environment.insert(u"HOME"_s, folders->home);
    environment.insert(u"ZENDRIX_ROM_FOLDER"_s, folders->roms);
    environment.insert(u"ZENDRIX_ROM_FILE"_s, name + u".zip"_s);
    const QString windowText = outside.filePath(u"window.txt"_s);
    addDisplay(environment, windowText);
    const QMap<QString, QByteArray> before = folderSnapshot(root.path());

    const Run run = runProgram(adapterWithTestHooks(), words(name + u' ' + initialStateSwitches()),
                               environment, folders->current);
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, 5);
    QCOMPARE(folderSnapshot(root.path()), before);
    const std::optional<QString> shown = windowTextIn(windowText);
    QVERIFY2(shown, run.standardError.constData());
    QVERIFY2(shown->contains(summary), qPrintable(*shown));
}

namespace {

// The names of the variables in a file that `env` wrote, with their values.
QMap<QString, QString> environmentIn(const QString& path)
{
    QMap<QString, QString> variables;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no environment in %s", qPrintable(path));
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
        variables.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    return variables;
}

} // namespace

// The emulator is asked for its settings with no display in its environment, on which it could
// wait; the game itself gets the display.
void AdapterProcessTest::probesWithoutADisplay()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    writeStandIn(emulatorFolder, u"/usr/bin/env > '"_s + temporary.filePath(u"game.txt"_s) + u'\'');
    QProcessEnvironment environment = environmentWithPath(emulatorFolder);
    environment.insert(u"DISPLAY"_s, u":4711"_s);
    environment.insert(u"WAYLAND_DISPLAY"_s, u"wayland-4711"_s);
    environment.insert(u"WAYLAND_SOCKET"_s, u"99"_s);

    const Run run =
        runProgram(installedAdapter(), words(u"pacman "_s + initialStateSwitches()), environment);
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, 0);
    const QMap<QString, QString> probe =
        environmentIn(emulatorFolder + u"/probe-environment.txt"_s);
    const QMap<QString, QString> game = environmentIn(temporary.filePath(u"game.txt"_s));
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"WAYLAND_SOCKET"_s})
        QVERIFY2(!probe.contains(name), qPrintable(name));
    QCOMPARE(game.value(u"DISPLAY"_s), u":4711"_s);
    QCOMPARE(game.value(u"WAYLAND_DISPLAY"_s), u"wayland-4711"_s);
    QCOMPARE(game.value(u"WAYLAND_SOCKET"_s), u"99"_s);
    QCOMPARE(probe.value(u"PATH"_s), emulatorFolder);
}

// Debian's emulator waits on an X server that does not answer even to list its settings: the
// probe, without a display, gets them all the same, and the picked folder is searched before
// the configured ones.
void AdapterProcessTest::searchesTheRomFolderWhileTheXServerIsStopped()
{
    if (!QFileInfo(realEmulator).isExecutable())
        QSKIP("the emulator is not installed at /usr/games/mame (Debian package mame)");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    std::optional<QProcessEnvironment> environment = realEmulatorEnvironment(home);
    QVERIFY(environment);
    const QString roms = home.filePath(u"picked roms"_s);
    QVERIFY(QDir().mkpath(roms));
    environment->insert(u"ZENDRIX_ROM_FOLDER"_s, roms);
    environment->insert(u"ZENDRIX_ROM_FILE"_s, u"pong.zip"_s);
    DisplayServer server;
    const std::optional<int> number = startXServer(server);
    if (!number)
        QSKIP("Xvfb cannot be started");
    environment->insert(u"DISPLAY"_s, u":%1"_s.arg(*number));

    const Run run = runProgram(adapterWithTestHooks(),
                               QStringList{u"--print"_s, u"pong"_s} + words(initialStateSwitches()),
                               *environment, home.path());
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.standardError, QByteArray());
    QCOMPARE(
        run.standardOutput,
        linesOf({realEmulator, u"pong"_s, u"-rompath"_s,
                 roms + u';' + home.path() +
                     u"/mame/roms;/usr/local/share/games/mame/roms;/usr/share/games/mame/roms"_s,
                 u"-effect"_s, u"none"_s, u"-keepaspect"_s, u"-nowaitvsync"_s, u"-console"_s}));
}

// The round trip that tells a compositor that answers from one that does not: a running Weston
// answers it, and the window opens as a native Wayland window.
void AdapterProcessTest::showsTheWindowOnARunningCompositor()
{
    if (QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + u"/platforms"_s)
            .entryList({u"libqwayland-*.so"_s})
            .isEmpty())
        QSKIP("Qt's Wayland platform (qt6-wayland) is not installed");
    QTemporaryDir temporary;
    QTemporaryDir runtime(u"/tmp/zendrix-runtime-XXXXXX"_s);
    QVERIFY(temporary.isValid() && runtime.isValid());
    QVERIFY(QFile::setPermissions(runtime.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    DisplayServer compositor(false);
    if (!startCompositor(compositor, runtime.path(), u"wayland-running"_s))
        QSKIP("weston cannot be started");
    // It listens before it answers: weston-info waits for the answer.
    QProcess ready;
    QProcessEnvironment readyEnvironment = QProcessEnvironment::systemEnvironment();
    readyEnvironment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    readyEnvironment.insert(u"WAYLAND_DISPLAY"_s, u"wayland-running"_s);
    ready.setProcessEnvironment(readyEnvironment);
    ready.start(u"weston-info"_s, {});
    QVERIFY2(ready.waitForFinished(zendrix::testing::deadlineMs) && ready.exitCode() == 0,
             ready.readAllStandardError().constData());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    writeStandIn(emulatorFolder,
                 u"/bin/cat '"_s + fixture(u"stderr-unknown-system.txt"_s) + u"' >&2; exit 5"_s);
    const QString windowText = temporary.filePath(u"window.txt"_s);
    QProcessEnvironment environment = environmentWithPath(emulatorFolder);
    environment.remove(u"QT_QPA_PLATFORM"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    environment.insert(u"WAYLAND_DISPLAY"_s, u"wayland-running"_s);
    environment.insert(u"ZENDRIX_MAME_TEST_WINDOW_TEXT"_s, windowText);
    // The window draws in shared memory; Qt's OpenGL buffers, which it does not need, load a Mesa
    // driver whose leak the sanitizer run cannot name once the driver is unloaded.
    environment.insert(u"QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"_s, u"none"_s);

    // Qt 6.4's Wayland client can deadlock while it tears its connection down, after the window
    // has closed (its event thread and the main thread wait on each other): so the window's text
    // is what this test waits for, and an adapter that has not ended by then is ended.
    QProcess adapter;
    adapter.setProcessEnvironment(environment);
    adapter.start(adapterWithTestHooks(), words(u"galagx "_s + initialStateSwitches()));
    QVERIFY(adapter.waitForStarted(zendrix::testing::deadlineMs));
    // The text is written before the adapter ends.
    QVERIFY(zendrix::testing::waitUntil(
        [&] {
            return windowTextIn(windowText)
                .value_or(QString())
                .startsWith(u"galagx did not start\n"_s);
        },
        [&] { return adapter.state() == QProcess::NotRunning; }));
    if (adapter.state() != QProcess::NotRunning) {
        adapter.kill();
        adapter.waitForFinished(zendrix::testing::deadlineMs);
    }
}

QTEST_GUILESS_MAIN(AdapterProcessTest)
#include "tst_adapter_process.moc"
