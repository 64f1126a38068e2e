// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/launch_commands.h"
#include "launch/platform_services.h"
#include "launch/process_start.h"
#include "names/name_codec.h"
#include "tests/support/child_processes.h"
#include "tests/support/deadline.h"
#include "tests/support/opening_state.h"
#include "tests/support/recording_services.h"
#include "tests/support/settling.h"
#include "tests/support/stray_byte.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <optional>
#include <unistd.h>

using namespace Qt::StringLiterals;
using zendrix::testing::childProcesses;

namespace {

constexpr char recordsVariable[] = "ZENDRIX_STANDIN_RECORDS";
constexpr char probedPipeVariable[] = "ZENDRIX_PROBED_PIPE";

// A stand-in emulator: writes the tag of this copy and then its arguments, one per line, to
// "<pid>.args" in the records folder. The file appears whole, by a rename.
QString recordingScript(const QString& tag)
{
    return uR"script(#!/bin/sh
record="$ZENDRIX_STANDIN_RECORDS/$$"
{
    printf '%s\n' "$ZENDRIX_TAG"
    for argument in "$@"; do printf '%s\n' "$argument"; done
} > "$record.part"
mv "$record.part" "$record.args"
)script"_s.replace(u"$ZENDRIX_TAG"_s, tag);
}

// A stand-in that records the two variables a game start sets, as the environment it was
// started with holds them (not as its shell, which keeps one of each name, sees them): how many
// entries of each name, and the first one's value as its bytes in hex.
QString environmentScript()
{
    return uR"script(#!/bin/sh
record="$ZENDRIX_STANDIN_RECORDS/$$"
{
    echo environment
    for name in ZENDRIX_ROM_FOLDER ZENDRIX_ROM_FILE; do
        entries=$(tr '\0' '\n' < /proc/$$/environ | grep "^$name=")
        first=$(printf '%s\n' "$entries" | head -n 1)
        echo "$name=$(printf '%s' "${first#*=}" | od -An -tx1 | tr -d ' \n') $(printf '%s\n' "$entries" | grep -c "^$name=")"
    done
} > "$record.part"
mv "$record.part" "$record.args"
)script"_s;
}

// A stand-in that records how it was started: standard input, session, folder, and whether any
// of its descriptors is the pipe named by ZENDRIX_PROBED_PIPE ("pipe:[inode]"). The pipe is
// found by what a descriptor points to, not by its number: the shell keeps descriptors of its
// own open, and the number under test may be one of them.
QString probingScript()
{
    return uR"script(#!/bin/sh
record="$ZENDRIX_STANDIN_RECORDS/$$"
stat=$(cat /proc/$$/stat)
set -- ${stat##*) }
{
    echo probe
    echo "pid=$$"
    echo "session=$4"
    echo "stdin=$(readlink /proc/$$/fd/0)"
    echo "folder=$(pwd -P)"
    probed=closed
    for descriptor in /proc/$$/fd/*; do
        if [ "$(readlink "$descriptor")" = "$ZENDRIX_PROBED_PIPE" ]; then probed=open; fi
    done
    echo "probed=$probed"
} > "$record.part"
mv "$record.part" "$record.args"
)script"_s;
}

// A stand-in emulator of the legacy switches: it refuses -showconfig as such an emulator does,
// and otherwise records who started it (this test directly, or a program by its name), the
// emulator the adapter was told of, and its arguments.
QString legacyEmulatorScript()
{
    return uR"script(#!/bin/sh
if [ "$1" = -showconfig ]; then
    echo "Error: unknown option: -showconfig" >&2
    exit 1
fi
record="$ZENDRIX_STANDIN_RECORDS/$$"
{
    if [ "$PPID" = "$ZENDRIX_TEST_PID" ]; then echo "started directly"; else echo "started by $(cat /proc/$PPID/comm)"; fi
    echo "emulator=${ZENDRIX_MAME-unset}"
    for argument in "$@"; do printf '%s\n' "$argument"; done
} > "$record.part"
mv "$record.part" "$record.args"
)script"_s;
}

// A stand-in that waits for a "go" file in the records folder, which the test makes once the
// front-end that started it has ended, then records its parent. Gives up after about a minute
// so that it never lingers.
QString outlivingScript()
{
    return uR"script(#!/bin/sh
record="$ZENDRIX_STANDIN_RECORDS/$$"
tries=0
while [ ! -e "$ZENDRIX_STANDIN_RECORDS/go" ] && [ $tries -lt 1200 ]; do
    sleep 0.05
    tries=$((tries + 1))
done
stat=$(cat /proc/$$/stat)
set -- ${stat##*) }
{
    echo outlived
    echo "parent=$2"
} > "$record.part"
mv "$record.part" "$record.args"
)script"_s;
}

void writeFile(const QString& path, const QString& content, QFile::Permissions permissions)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(content.toUtf8());
    file.close();
    QVERIFY(file.setPermissions(permissions));
}

constexpr QFile::Permissions executable =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;
constexpr QFile::Permissions notExecutable = QFile::ReadOwner | QFile::WriteOwner;

// What a folder holds under the program's name.
enum class CurrentFolderCopy
{
    None,
    Executable,
    NotExecutable,
};
using FolderCopy = CurrentFolderCopy;

} // namespace

Q_DECLARE_METATYPE(CurrentFolderCopy)

class ProcessStartTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startGamePassesTheArgumentsAsBuilt_data();
    void startGamePassesTheArgumentsAsBuilt();
    void everyStartStartsOneMoreProcess();
    void looksInTheCurrentFolderBeforePath_data();
    void looksInTheCurrentFolderBeforePath();
    void looksInTheProgramFolderFirst_data();
    void looksInTheProgramFolderFirst();
    void setsTheStartsVariables();
    void startsMameThroughTheAdapter_data();
    void startsMameThroughTheAdapter();
    void failedStartRunsNothing_data();
    void failedStartRunsNothing();
    void childIsDetached();
    void aFailedStartIsWarnedOfInItsCategory();
    void childOutlivesTheFrontEnd();

private:
    QString currentFolder() const { return m_root->filePath(u"current"_s); }
    QString pathFolder() const { return m_root->filePath(u"onpath"_s); }
    QString programFolder() const { return m_root->filePath(u"picked here"_s); }
    QString recordsFolder() const { return m_root->filePath(u"records"_s); }
    // Every run recorded so far, in no particular order: the tag, then the arguments.
    QList<QStringList> recordedRuns() const;
    // Waits until `count` runs are recorded, or it is plain that they will not be: more were,
    // or every process the test started itself has ended (and been collected) with fewer.
    void waitForRuns(qsizetype count) const;

    std::optional<QTemporaryDir> m_root;
    QString m_savedFolder;
    QByteArray m_savedPath;
};

namespace {

// What the message handler heard: each message's category and text.
QStringList& heardWarnings()
{
    static QStringList heard;
    return heard;
}

void hearWarning(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    heardWarnings().append(QString::fromUtf8(context.category) + u": "_s + message);
}

} // namespace

void ProcessStartTest::init()
{
    m_root.emplace();
    QVERIFY(m_root->isValid());
    for (const QString& folder : {currentFolder(), pathFolder(), programFolder(), recordsFolder()})
        QVERIFY(QDir().mkpath(folder));
    m_savedFolder = QDir::currentPath();
    m_savedPath = qgetenv("PATH");
    QVERIFY(QDir::setCurrent(currentFolder()));
    qputenv("PATH", QFile::encodeName(pathFolder()) + ':' + m_savedPath);
    qputenv(recordsVariable, QFile::encodeName(recordsFolder()));
}

void ProcessStartTest::cleanup()
{
    QDir::setCurrent(m_savedFolder);
    qputenv("PATH", m_savedPath);
    qunsetenv(recordsVariable);
    m_root.reset();
}

void ProcessStartTest::waitForRuns(qsizetype count) const
{
    zendrix::testing::waitUntil([&] { return recordedRuns().size() >= count; },
                                [] { return childProcesses().isEmpty(); });
}

QList<QStringList> ProcessStartTest::recordedRuns() const
{
    QList<QStringList> runs;
    const QDir records(recordsFolder());
    for (const QString& name : records.entryList({u"*.args"_s}, QDir::Files)) {
        QFile file(records.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Decoded losslessly, so that the arguments compare byte for byte.
        QString content = zendrix::decodeName(file.readAll());
        content.chop(1); // the newline after the last line
        runs.append(content.split(u'\n'));
    }
    return runs;
}

// "Start Game" with the real process start, from the file names to the arguments that the
// stand-in received: the executable name is the program, the ROM name one argument with its
// bytes as they are, and no shell reads either.
void ProcessStartTest::startGamePassesTheArgumentsAsBuilt_data()
{
    QTest::addColumn<QString>("executableName");
    QTest::addColumn<QString>("romFileName");
    QTest::addColumn<QStringList>("romArguments");

    const QString emu = u"emu"_s;
    QTest::addRow("plain") << emu << u"pacman.zip"_s << QStringList{u"pacman"_s};
    QTest::addRow("space in the name") << emu << u"pac man.zip"_s << QStringList{u"pac man"_s};
    QTest::addRow("runs of spaces, at either end too")
        << emu << u"  pac  man .zip"_s << QStringList{u"  pac  man "_s};
    QTest::addRow("switches among the words")
        << emu << u"pong -wavwrite victim.zip"_s << QStringList{u"pong -wavwrite victim"_s};
    QTest::addRow("a tab") << emu << u"pac\tman.zip"_s << QStringList{u"pac\tman"_s};
    QTest::addRow("shell separator")
        << emu << u"x;touch pwned.zip"_s << QStringList{u"x;touch pwned"_s};
    QTest::addRow("shell substitution")
        << emu << u"$(touch pwned).zip"_s << QStringList{u"$(touch pwned)"_s};
    QTest::addRow("quotes") << emu << u"\"it's\".zip"_s << QStringList{u"\"it's\""_s};
    QTest::addRow("decomposed accent")
        << emu << u"Cafe\u0301 Racer.zip"_s << QStringList{u"Cafe\u0301 Racer"_s};
    QTest::addRow("Arabic") << emu << u"\u0644\u0639\u0628\u0629 \u0661.zip"_s
                            << QStringList{u"\u0644\u0639\u0628\u0629 \u0661"_s};
    QTest::addRow("non-ASCII") << emu << u"Ærø-\U0001F3AE.zip"_s
                               << QStringList{u"Ærø-\U0001F3AE"_s};
    // As the file list gives the name of the file bad\xff.zip: the byte reaches the emulator.
    QTest::addRow("not valid UTF-8") << emu << zendrix::decodeName("bad\xff.zip")
                                     << QStringList{u"bad"_s + zendrix::testing::stray(0xff)};
    QTest::addRow("exactly four: no ROM argument") << emu << u"abcd"_s << QStringList();
    QTest::addRow("an executable with a space is one program")
        << u"my emu"_s << u"pac man.zip"_s << QStringList{u"pac man"_s};
}

void ProcessStartTest::startGamePassesTheArgumentsAsBuilt()
{
    QFETCH(QString, executableName);
    QFETCH(QString, romFileName);
    QFETCH(QStringList, romArguments);

    writeFile(QDir(currentFolder()).filePath(executableName), recordingScript(executableName),
              executable);
    // Where a split of "my emu" would lead.
    writeFile(QDir(currentFolder()).filePath(u"my"_s), recordingScript(u"my"_s), executable);
    zendrix::ControlReadings readings = zendrix::testing::openingReadings();
    readings.executableName = executableName;
    readings.romFileName = romFileName;
    zendrix::startGame(readings, zendrix::systemServices(), nullptr, u"Emulator",
                       zendrix::testing::startAtOnce);

    const QStringList expected = QStringList{executableName} + romArguments +
                                 zendrix::testing::initialOptions.split(u' ', Qt::SkipEmptyParts);
    waitForRuns(1);
    QCOMPARE(recordedRuns().size(), 1);
    QCOMPARE(recordedRuns().constFirst(), expected);
    // No shell ran, so nothing that the name spells was carried out.
    QVERIFY(!QFileInfo::exists(QDir(currentFolder()).filePath(u"pwned"_s)));
    QVERIFY(!QFileInfo::exists(QDir(recordsFolder()).filePath(u"pwned"_s)));
}

void ProcessStartTest::everyStartStartsOneMoreProcess()
{
    writeFile(QDir(currentFolder()).filePath(u"emu"_s), recordingScript(u"emu"_s), executable);
    const zendrix::ProgramStart start{.program = u"emu"_s, .arguments = {u"pacman"_s}};
    QVERIFY(zendrix::startDetachedProgram(start));
    QVERIFY(zendrix::startDetachedProgram(start));
    waitForRuns(2);
    QCOMPARE(recordedRuns().size(), 2);
    for (const QStringList& run : recordedRuns())
        QCOMPARE(run, (QStringList{u"emu"_s, u"pacman"_s}));
    // Both children end and are collected: no zombie stays behind.
    zendrix::testing::waitUntil([&] { return childProcesses().isEmpty(); });
    QCOMPARE(childProcesses(), QStringList());
}

void ProcessStartTest::looksInTheCurrentFolderBeforePath_data()
{
    QTest::addColumn<CurrentFolderCopy>("currentFolderCopy");
    QTest::addColumn<bool>("pathCopy");
    QTest::addColumn<QString>("startedCopy");

    using Copy = CurrentFolderCopy;
    QTest::addRow("in both: the current folder's")
        << Copy::Executable << true << u"current folder"_s;
    QTest::addRow("only on PATH") << Copy::None << true << u"PATH"_s;
    QTest::addRow("only in the current folder") << Copy::Executable << false << u"current folder"_s;
    QTest::addRow("current folder's not executable: PATH's")
        << Copy::NotExecutable << true << u"PATH"_s;
}

void ProcessStartTest::looksInTheCurrentFolderBeforePath()
{
    QFETCH(CurrentFolderCopy, currentFolderCopy);
    QFETCH(bool, pathCopy);
    QFETCH(QString, startedCopy);

    if (currentFolderCopy != CurrentFolderCopy::None) {
        writeFile(QDir(currentFolder()).filePath(u"emu"_s), recordingScript(u"current folder"_s),
                  currentFolderCopy == CurrentFolderCopy::Executable ? executable : notExecutable);
    }
    if (pathCopy)
        writeFile(QDir(pathFolder()).filePath(u"emu"_s), recordingScript(u"PATH"_s), executable);

    QVERIFY(zendrix::startDetachedProgram({.program = u"emu"_s, .arguments = {u"rom"_s}}));
    waitForRuns(1);
    QCOMPARE(recordedRuns().size(), 1);
    QCOMPARE(recordedRuns().constFirst(), (QStringList{startedCopy, u"rom"_s}));
}

// The folder the program was picked in comes first; the current folder and PATH only when it
// holds no executable file of that name.
void ProcessStartTest::looksInTheProgramFolderFirst_data()
{
    QTest::addColumn<FolderCopy>("programFolderCopy");
    QTest::addColumn<FolderCopy>("currentFolderCopy");
    QTest::addColumn<bool>("pathCopy");
    QTest::addColumn<QString>("startedCopy"); // empty: nothing starts
    QTest::addColumn<QString>("warning");

    using Copy = FolderCopy;
    QTest::addRow("in all three: the picked one")
        << Copy::Executable << Copy::Executable << true << u"picked"_s << QString();
    QTest::addRow("only in the picked folder")
        << Copy::Executable << Copy::None << false << u"picked"_s << QString();
    QTest::addRow("picked one gone: the current folder's")
        << Copy::None << Copy::Executable << true << u"current folder"_s << QString();
    QTest::addRow("picked one gone: PATH's")
        << Copy::None << Copy::None << true << u"PATH"_s << QString();
    QTest::addRow("picked one not executable: PATH's")
        << Copy::NotExecutable << Copy::None << true << u"PATH"_s << QString();
    QTest::addRow("picked one gone, no other")
        << Copy::None << Copy::None << false << QString()
        << u"Cannot start \"emu\": not found in %1, the current folder or on PATH"_s;
    QTest::addRow("picked one not executable, no other")
        << Copy::NotExecutable << Copy::None << false << QString()
        << u"Cannot start \"emu\": not an executable file"_s;
}

void ProcessStartTest::looksInTheProgramFolderFirst()
{
    QFETCH(FolderCopy, programFolderCopy);
    QFETCH(FolderCopy, currentFolderCopy);
    QFETCH(bool, pathCopy);
    QFETCH(QString, startedCopy);
    QFETCH(QString, warning);

    const std::pair<QString, FolderCopy> copies[] = {{programFolder(), programFolderCopy},
                                                     {currentFolder(), currentFolderCopy}};
    const QString tags[] = {u"picked"_s, u"current folder"_s};
    for (int i = 0; i < 2; ++i) {
        if (copies[i].second != FolderCopy::None)
            writeFile(QDir(copies[i].first).filePath(u"emu"_s), recordingScript(tags[i]),
                      copies[i].second == FolderCopy::Executable ? executable : notExecutable);
    }
    if (pathCopy)
        writeFile(QDir(pathFolder()).filePath(u"emu"_s), recordingScript(u"PATH"_s), executable);

    const zendrix::ProgramStart start{
        .program = u"emu"_s, .arguments = {u"rom"_s}, .programFolder = programFolder()};
    if (startedCopy.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning.replace(u"%1"_s, programFolder())));
        QVERIFY(!zendrix::startDetachedProgram(start));
        writeFile(QDir(currentFolder()).filePath(u"after"_s), recordingScript(u"after"_s),
                  executable);
        QVERIFY(zendrix::startDetachedProgram({.program = u"after"_s}));
        startedCopy = u"after"_s;
    } else {
        QVERIFY(zendrix::startDetachedProgram(start));
    }
    waitForRuns(1);
    QCOMPARE(recordedRuns().size(), 1);
    // The program's first argument is its bare name, wherever it was found.
    QCOMPARE(recordedRuns().constFirst().constFirst(), startedCopy);
}

// A game's variables reach the program as the bytes of their values, each once, in place of the
// front-end's own of the same name, an empty one too; the rest of the environment is the
// front-end's (the stand-in finds its records folder by it).
void ProcessStartTest::setsTheStartsVariables()
{
    writeFile(QDir(currentFolder()).filePath(u"env"_s), environmentScript(), executable);
    qputenv("ZENDRIX_ROM_FOLDER", "/the/front-end's/own");
    qputenv("ZENDRIX_ROM_FILE", "own.zip");
    const auto restore = qScopeGuard([] {
        qunsetenv("ZENDRIX_ROM_FOLDER");
        qunsetenv("ZENDRIX_ROM_FILE");
    });
    zendrix::ControlReadings readings = zendrix::testing::openingReadings();
    readings.executableName = u"env"_s;
    readings.romFolder = u"/srv/Ærø roms"_s;
    readings.romFileName = QString();
    zendrix::startGame(readings, zendrix::systemServices(), nullptr, u"Emulator",
                       zendrix::testing::startAtOnce);

    waitForRuns(1);
    QCOMPARE(recordedRuns().size(), 1);
    // "/srv/Ærø roms" in UTF-8, and the empty value, set all the same.
    QCOMPARE(
        recordedRuns().constFirst(),
        (QStringList{u"environment"_s, u"ZENDRIX_ROM_FOLDER=2f7372762fc38672c3b820726f6d73 1"_s,
                     u"ZENDRIX_ROM_FILE= 1"_s}));
}

void ProcessStartTest::startsMameThroughTheAdapter_data()
{
    QTest::addColumn<QString>("programName");
    QTest::addColumn<bool>("adapterThere");
    QTest::addColumn<QString>("startedBy");
    QTest::addRow("mame") << u"mame"_s << true << u"started by zendrix-mame"_s;
    QTest::addRow("mame64") << u"mame64"_s << true << u"started by zendrix-mame"_s;
    QTest::addRow("another name") << u"xmame"_s << true << u"started directly"_s;
    QTest::addRow("mame, the adapter missing") << u"mame"_s << false << u"started directly"_s;
}

// The real adapter tells an emulator of the legacy switches by its -showconfig and hands it
// exactly the front-end's arguments, once, the ROM name with its spaces as one; a program of
// another name never meets the adapter, and the adapter is told of the picked emulator whatever
// the front-end's own environment says.
void ProcessStartTest::startsMameThroughTheAdapter()
{
    QFETCH(QString, programName);
    QFETCH(bool, adapterThere);
    QFETCH(QString, startedBy);
    const QString program = QDir(programFolder()).filePath(programName);
    writeFile(program, legacyEmulatorScript(), executable);
    qputenv("ZENDRIX_TEST_PID", QByteArray::number(QCoreApplication::applicationPid()));
    // The front-end's own is no emulator: the picked one replaces it.
    qputenv("ZENDRIX_MAME", "/nonexistent/mame");
    const auto restore = qScopeGuard([] {
        qunsetenv("ZENDRIX_TEST_PID");
        qunsetenv("ZENDRIX_MAME");
    });
    zendrix::ControlReadings readings = zendrix::testing::openingReadings();
    readings.executableName = programName;
    readings.romFileName = u"Pac Man -listxml.zip"_s;
    readings.emulatorFolder = programFolder();
    zendrix::PlatformServices services = zendrix::systemServices();
    // The folder of the adapters: the build's, or one without any.
    services.adapter = adapterThere ? QFileInfo(QString::fromUtf8(ZENDRIX_MAME_ADAPTER)).path()
                                    : m_root->filePath(u"no adapters"_s);
    zendrix::startGame(readings, services, nullptr, u"Emulator", zendrix::testing::startAtOnce);

    zendrix::testing::waitUntil([this] { return !recordedRuns().isEmpty(); });
    QCOMPARE(recordedRuns().size(), 1);
    // Once the adapter too has ended, there is still only the one run.
    zendrix::testing::waitUntil([&] { return childProcesses().isEmpty(); });
    QCOMPARE(childProcesses(), QStringList());
    QCOMPARE(recordedRuns().size(), 1);
    const QString emulator = startedBy == u"started directly"_s
                                 ? u"/nonexistent/mame"_s
                                 : QFileInfo(program).canonicalFilePath();
    QCOMPARE(recordedRuns().constFirst(),
             QStringList({startedBy, u"emulator="_s + emulator, u"Pac Man -listxml"_s}) +
                 zendrix::testing::initialOptions.split(u' ', Qt::SkipEmptyParts));
}

// A start that fails returns false, names the program and the reason in one line on standard
// error, and starts nothing: not the program, and not the ROM name in its place.
void ProcessStartTest::failedStartRunsNothing_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("emuContent"); // written to "emu" in the current folder if set
    QTest::addColumn<bool>("emuExecutable");
    QTest::addColumn<QString>("warning");

    const QString script = recordingScript(u"emu"_s);
    const QStringList pacman{u"pacman"_s, u"-notweak"_s};
    QTest::addRow("no executable selected") << QString() << pacman << QString() << false
                                            << u"Cannot start \"\": no program was picked"_s;
    QTest::addRow("found nowhere")
        << u"no-such-emulator"_s << pacman << QString() << false
        << u"Cannot start \"no-such-emulator\": not found in the current folder or on PATH"_s;
    QTest::addRow("no such path") << u"./no-such-emulator"_s << pacman << QString() << false
                                  << u"Cannot start \"./no-such-emulator\": no such file"_s;
    QTest::addRow("not executable") << u"emu"_s << pacman << script << false
                                    << u"Cannot start \"emu\": not an executable file"_s;
    QTest::addRow("empty file") << u"emu"_s << pacman << QString(u""_s) << true
                                << u"Cannot start \"emu\": "_s +
                                       QString::fromLocal8Bit(std::strerror(ENOEXEC));
    // Neither "emu" nor "pacman" is started: the program's name is looked for whole.
    QTest::addRow("a program name with a space")
        << u"emu pacman"_s << QStringList() << script << true
        << u"Cannot start \"emu pacman\": not found in the current folder or on PATH"_s;
}

void ProcessStartTest::failedStartRunsNothing()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, emuContent);
    QFETCH(bool, emuExecutable);
    QFETCH(QString, warning);

    const QDir current(currentFolder());
    if (!emuContent.isNull())
        writeFile(current.filePath(u"emu"_s), emuContent,
                  emuExecutable ? executable : notExecutable);
    // A program by the ROM's name, which must not be started in the executable's place.
    writeFile(current.filePath(u"pacman"_s), recordingScript(u"pacman"_s), executable);
    writeFile(current.filePath(u"after"_s), recordingScript(u"after"_s), executable);

    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QVERIFY(!zendrix::startDetachedProgram({.program = program, .arguments = arguments}));
    // A process started by the failed call would be running already; the one started after it
    // must be the only one that records anything.
    QVERIFY(zendrix::startDetachedProgram({.program = u"after"_s}));
    waitForRuns(1);
    QCOMPARE(recordedRuns().size(), 1);
    QCOMPARE(recordedRuns().constFirst(), QStringList{u"after"_s});
}

// The warning goes through the program's own category, which QT_LOGGING_RULES turns off.
void ProcessStartTest::aFailedStartIsWarnedOfInItsCategory()
{
    heardWarnings().clear();
    const QtMessageHandler before = qInstallMessageHandler(hearWarning);
    const zendrix::ProgramStart start{.program = u"/nowhere/emu"_s};
    QVERIFY(!zendrix::startDetachedProgram(start));
    QLoggingCategory::setFilterRules(u"zendrix.launch.warning=false"_s);
    QVERIFY(!zendrix::startDetachedProgram(start));
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(before);
    QCOMPARE(heardWarnings(),
             QStringList{u"zendrix.launch: Cannot start \"/nowhere/emu\": no such file"_s});
}

void ProcessStartTest::childIsDetached()
{
    writeFile(QDir(currentFolder()).filePath(u"probe"_s), probingScript(), executable);
    // The front-end's standard input is a pipe while it starts the child, and it holds one
    // more descriptor open without close-on-exec; neither may reach the child.
    int pipeEnds[2];
    QCOMPARE(::pipe(pipeEnds), 0);
    const int savedInput = ::dup(STDIN_FILENO);
    ::dup2(pipeEnds[0], STDIN_FILENO);
    char pipeIdentity[64] = {};
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(pipeEnds[1]);
    QVERIFY(::readlink(link.constData(), pipeIdentity, sizeof pipeIdentity - 1) > 0);
    QVERIFY(QByteArray(pipeIdentity).startsWith("pipe:["));
    qputenv(probedPipeVariable, pipeIdentity);
    const bool started = zendrix::startDetachedProgram({.program = u"probe"_s}).started();
    ::dup2(savedInput, STDIN_FILENO);
    for (const int descriptor : {savedInput, pipeEnds[0], pipeEnds[1]})
        ::close(descriptor);
    qunsetenv(probedPipeVariable);
    QVERIFY(started);

    waitForRuns(1);
    QCOMPARE(recordedRuns().size(), 1);
    const QStringList run = recordedRuns().constFirst();
    QCOMPARE(run.size(), 6);
    QCOMPARE(run[0], u"probe"_s);
    const QString childId = run[1].mid(u"pid="_s.size());
    QCOMPARE(run[2], u"session="_s + childId); // leads a session of its own
    QVERIFY(childId != QString::number(getsid(0)));
    QCOMPARE(run[3], u"stdin=/dev/null"_s);
    QCOMPARE(run[4], u"folder="_s + QDir(currentFolder()).canonicalPath());
    QCOMPARE(run[5], u"probed=closed"_s);
    zendrix::testing::waitUntil([&] { return childProcesses().isEmpty(); });
    QCOMPARE(childProcesses(), QStringList());
}

// The helper starts the stand-in and ends at once; the stand-in goes on and, told that the
// helper has ended, records that it still runs, now as another process's child.
void ProcessStartTest::childOutlivesTheFrontEnd()
{
    writeFile(QDir(currentFolder()).filePath(u"outlive"_s), outlivingScript(), executable);
    QProcess frontEnd;
    frontEnd.start(QStringLiteral(ZENDRIX_START_HELPER), {u"outlive"_s});
    QVERIFY(frontEnd.waitForStarted(zendrix::testing::deadlineMs));
    const QString frontEndId = QString::number(frontEnd.processId());
    QVERIFY(frontEnd.waitForFinished(zendrix::testing::deadlineMs));
    QCOMPARE(frontEnd.exitStatus(), QProcess::NormalExit);
    QCOMPARE(frontEnd.exitCode(), 0);
    QVERIFY(recordedRuns().isEmpty());
    writeFile(QDir(recordsFolder()).filePath(u"go"_s), QString(), notExecutable);

    zendrix::testing::waitUntil([this] { return !recordedRuns().isEmpty(); });
    QCOMPARE(recordedRuns().size(), 1);
    const QStringList run = recordedRuns().constFirst();
    QCOMPARE(run.size(), 2);
    QCOMPARE(run[0], u"outlived"_s);
    QVERIFY(run[1] != u"parent="_s + frontEndId);
}

QTEST_GUILESS_MAIN(ProcessStartTest)
#include "tst_process_start.moc"
