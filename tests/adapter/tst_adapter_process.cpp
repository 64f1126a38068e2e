#include "legacy_command_lines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using namespace zendrix::testing;

namespace {

// The adapter as installed, and a build of it whose fallback is a path these tests control and
// that waits only briefly for an emulator's option list.
QString installedAdapter()
{
    return QString::fromUtf8(ZENDRIX_MAME_ADAPTER);
}

QString adapterWithTestFallback()
{
    return QString::fromUtf8(ZENDRIX_MAME_TEST_VARIANT);
}

QString testFallbackFolder()
{
    return QFileInfo(QString::fromUtf8(ZENDRIX_MAME_TEST_VARIANT_FALLBACK)).path();
}

QString debianUsageFixture()
{
    return QString::fromUtf8(ZENDRIX_ADAPTER_FIXTURES) + u"/showusage-0.251-sdl.txt"_s;
}

QString tripleBufferUsageFixture()
{
    return QString::fromUtf8(ZENDRIX_ADAPTER_FIXTURES) + u"/showusage-with-triplebuffer.txt"_s;
}

const QString realEmulator = u"/usr/games/mame"_s;

} // namespace

// What a stand-in emulator does when asked for -showusage.
enum class UsageAnswer
{
    Lists,
    NeverEnds,
    Fails,
    ListsNothing,
};
Q_DECLARE_METATYPE(UsageAnswer)

namespace {

// Writes an executable stand-in emulator `folder`/mame. Asked for -showusage it answers as told
// (listing `usageFixture`); started otherwise it records its process id and its arguments, one
// a line, in `folder`/arguments.txt and exits with status 7. Only absolute commands: PATH holds
// whatever the test sets.
QString writeStandIn(const QString& folder, UsageAnswer answer = UsageAnswer::Lists,
                     const QString& usageFixture = debianUsageFixture())
{
    QDir().mkpath(folder);
    QString usage;
    switch (answer) {
    case UsageAnswer::Lists:
        usage = u"exec /bin/cat '"_s + usageFixture + u'\'';
        break;
    case UsageAnswer::NeverEnds:
        usage = u"exec /bin/sleep 600"_s;
        break;
    case UsageAnswer::Fails:
        usage = u"exit 3"_s;
        break;
    case UsageAnswer::ListsNothing:
        usage = u"echo 'Usage:  mame [machine] [media] [software] [options]'; exit 0"_s;
        break;
    }
    const QString path = folder + u"/mame"_s;
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    script.write((u"#!/bin/sh\n"
                  "if [ \"$1\" = -showusage ]; then\n"
                  "    "_s +
                  usage +
                  u"\n"
                  "fi\n"
                  "{ echo \"$$\"; for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done; } "
                  "> '"_s +
                  folder + u"/arguments.txt'\nexit 7\n"_s)
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return path;
}

struct Recording
{
    qint64 processId;
    QStringList arguments;
};

// What the stand-in in `folder` recorded; nothing when it was never started on a game.
std::optional<Recording> recordingIn(const QString& folder)
{
    QFile file(folder + u"/arguments.txt"_s);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (lines.isEmpty() || lines.takeLast() != QString())
        qFatal("unterminated recording in %s", qPrintable(folder));
    Recording recording{lines.takeFirst().toLongLong(), lines};
    return recording;
}

struct Run
{
    bool finished = false;
    int exitCode = -1;
    qint64 processId = 0;
    QByteArray standardOutput;
    QByteArray standardError;
};

Run runProgram(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment, const QString& workingFolder = {})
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
    run.finished = process.waitForFinished(120'000) && process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();
    return run;
}

QProcessEnvironment environmentWithPath(const QString& searchPath)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"ZENDRIX_MAME"_s);
    environment.insert(u"PATH"_s, searchPath);
    return environment;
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
    void init();
    void cleanup();

    void startsTheEmulatorInItsPlace_data();
    void startsTheEmulatorInItsPlace();
    void picksTheEmulator_data();
    void picksTheEmulator();
    void printsTheCommandInsteadOfStartingIt_data();
    void printsTheCommandInsteadOfStartingIt();
    void startsTheEmulatorWhenItsOptionsCannotBeRead_data();
    void startsTheEmulatorWhenItsOptionsCannotBeRead();
    void startsTheRealEmulator_data();
    void startsTheRealEmulator();

private:
    void removeTestFallback() { QDir(testFallbackFolder()).removeRecursively(); }
};

void AdapterProcessTest::init()
{
    removeTestFallback();
}

void AdapterProcessTest::cleanup()
{
    removeTestFallback();
}

void AdapterProcessTest::startsTheEmulatorInItsPlace_data()
{
    QTest::addColumn<QStringList>("legacy");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("initial state") << words(u"pacman "_s + initialStateSwitches())
                                   << words(u"pacman -effect none -keepaspect -nowaitvsync"_s);
    QTest::newRow("every group chosen")
        << words(u"pacman "_s + everyGroupChosenSwitches())
        << words(u"pacman -effect none -keepaspect -nowaitvsync -samplerate 22050 -resolution "
                 "640x480 -ror -flipx"_s);
    QTest::newRow("no ROM name") << words(initialStateSwitches())
                                 << words(u"-effect none -keepaspect -nowaitvsync"_s);
    QTest::newRow("no arguments") << QStringList{} << QStringList{};
    QTest::newRow("unknown arguments") << words(u"pacman -cheat -rompath /roms -nostereo"_s)
                                       << words(u"pacman -cheat -rompath /roms"_s);
}

// The process the front-end starts becomes the emulator: same process, same exit status.
void AdapterProcessTest::startsTheEmulatorInItsPlace()
{
    QFETCH(QStringList, legacy);
    QFETCH(QStringList, expected);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    writeStandIn(emulatorFolder);

    const Run run = runProgram(installedAdapter(), legacy, environmentWithPath(emulatorFolder));
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, 7);
    QCOMPARE(run.standardError, QByteArray());
    const std::optional<Recording> recording = recordingIn(emulatorFolder);
    QVERIFY(recording);
    QCOMPARE(recording->arguments, expected);
    QCOMPARE(recording->processId, run.processId);
}

void AdapterProcessTest::picksTheEmulator_data()
{
    // Each folder of PATH holds, as "mame": a stand-in emulator, a file without the right to
    // run, a folder, a link to the adapter itself, or nothing. "here" is an empty entry of PATH,
    // the current folder, which holds a stand-in.
    QTest::addColumn<QStringList>("pathFolders");
    // ZENDRIX_MAME: unset, a stand-in, a missing file or the adapter itself.
    QTest::addColumn<QString>("override");
    QTest::addColumn<bool>("fallbackPresent");
    QTest::addColumn<bool>("startedAsMame");
    // The stand-in that runs: a folder's position in PATH, "override", "fallback" or "none".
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
    const QString adapter = adapterWithTestFallback();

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
            QCOMPARE(recording->arguments, (QStringList{u"pong"_s, u"-ror"_s}));
    }
    if (expected == u"none"_s) {
        QCOMPARE(run.exitCode, 127);
        QCOMPARE(run.standardOutput, QByteArray());
        QVERIFY2(run.standardError.startsWith("zendrix-mame: ") &&
                     run.standardError.count('\n') == 1 && run.standardError.endsWith('\n'),
                 run.standardError.constData());
    } else {
        QVERIFY(standIns.contains(expected));
        QCOMPARE(run.exitCode, 7);
    }
}

void AdapterProcessTest::printsTheCommandInsteadOfStartingIt_data()
{
    QTest::addColumn<QString>("usageFixture");
    QTest::addColumn<QStringList>("legacy");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("initial state, Debian")
        << debianUsageFixture() << words(u"pacman "_s + initialStateSwitches())
        << words(u"pacman -effect none -keepaspect -nowaitvsync"_s);
    QTest::newRow("initial state, with triple buffering")
        << tripleBufferUsageFixture() << words(u"pacman "_s + initialStateSwitches())
        << words(u"pacman -effect none -keepaspect -nowaitvsync -triplebuffer"_s);
    QTest::newRow("other states")
        << debianUsageFixture() << words(u"galaga "_s + otherStatesSwitches())
        << words(u"galaga -effect scanlines -nokeepaspect -waitvsync -sound none -samplerate "
                 "44100 -resolution 1024x768 -rol -flipy"_s);
    QTest::newRow("no ROM name") << debianUsageFixture() << words(u"-sr 8000 -depth 8"_s)
                                 << words(u"-samplerate 8000"_s);
    QTest::newRow("nothing to translate") << debianUsageFixture() << QStringList{} << QStringList{};
}

// The first line is the emulator's path, then one argument a line, nothing else.
void AdapterProcessTest::printsTheCommandInsteadOfStartingIt()
{
    QFETCH(QString, usageFixture);
    QFETCH(QStringList, legacy);
    QFETCH(QStringList, expected);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    const QString emulator = writeStandIn(emulatorFolder, UsageAnswer::Lists, usageFixture);

    const Run run = runProgram(installedAdapter(), QStringList{u"--print"_s} + legacy,
                               environmentWithPath(emulatorFolder));
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.standardOutput, linesOf(QStringList{emulator} + expected));
    QCOMPARE(run.standardError, QByteArray());
    QVERIFY(!recordingIn(emulatorFolder));
}

void AdapterProcessTest::startsTheEmulatorWhenItsOptionsCannotBeRead_data()
{
    QTest::addColumn<UsageAnswer>("answer");
    QTest::newRow("never ends") << UsageAnswer::NeverEnds;
    QTest::newRow("fails") << UsageAnswer::Fails;
    QTest::newRow("lists nothing") << UsageAnswer::ListsNothing;
}

// The game still starts, with one warning and nothing the emulator could refuse.
void AdapterProcessTest::startsTheEmulatorWhenItsOptionsCannotBeRead()
{
    QFETCH(UsageAnswer, answer);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString emulatorFolder = temporary.filePath(u"games"_s);
    writeStandIn(emulatorFolder, answer);

    const Run run =
        runProgram(adapterWithTestFallback(), words(u"pacman "_s + everyGroupChosenSwitches()),
                   environmentWithPath(emulatorFolder));
    QVERIFY2(run.finished, run.standardError.constData());
    QCOMPARE(run.exitCode, 7);
    QVERIFY2(run.standardError.startsWith("zendrix-mame: ") &&
                 run.standardError.contains("-showusage") && run.standardError.count('\n') == 1,
             run.standardError.constData());
    const std::optional<Recording> recording = recordingIn(emulatorFolder);
    QVERIFY(recording);
    QCOMPARE(recording->arguments, words(u"pacman -ror -flipx"_s));
}

void AdapterProcessTest::startsTheRealEmulator_data()
{
    QTest::addColumn<QString>("switches");
    QTest::newRow("initial state") << initialStateSwitches();
    QTest::newRow("every group chosen") << everyGroupChosenSwitches();
    QTest::newRow("other states") << otherStatesSwitches();
}

// Debian's emulator runs the pong driver, which needs no ROM files, for two emulated seconds
// without video or sound and exits with status 0; given the legacy switches itself, it refuses.
void AdapterProcessTest::startsTheRealEmulator()
{
    if (!QFileInfo(realEmulator).isExecutable())
        QSKIP("the emulator is not installed at /usr/games/mame (Debian package mame)");
    QFETCH(QString, switches);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QDir(home.path()).mkpath(u".mame"_s));
    QFile settings(home.filePath(u".mame/mame.ini"_s));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("video none\nsound none\nseconds_to_run 2\n");
    settings.close();

    QProcessEnvironment environment =
        environmentWithPath(u"/usr/local/bin:/usr/bin:/bin:/usr/games"_s);
    environment.insert(u"HOME"_s, home.path());
    const QStringList arguments = QStringList{u"pong"_s} + words(switches);

    const Run refused = runProgram(realEmulator, arguments, environment, home.path());
    QVERIFY2(refused.finished && refused.exitCode != 0, refused.standardError.constData());

    const Run run = runProgram(installedAdapter(), arguments, environment, home.path());
    QVERIFY2(run.finished, run.standardError.constData());
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
}

QTEST_GUILESS_MAIN(AdapterProcessTest)
#include "tst_adapter_process.moc"
