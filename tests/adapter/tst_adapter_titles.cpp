// SPDX-License-Identifier: GPL-3.0-or-later
// zendrix-mame --titles as a process: with Debian's emulator where it is installed, and with
// stand-ins that answer -listfull as told.

#include "tests/support/deadline.h"
#include "tests/support/settling.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <signal.h>

using namespace Qt::StringLiterals;
using namespace zendrix::testing;

namespace {

const QString realEmulator = u"/usr/games/mame"_s;

struct Run
{
    int status;
    QByteArray output;
    QByteArray errors;
};

// Runs the adapter with --titles, the emulator given by ZENDRIX_MAME (none when empty), on a
// display that answers nothing: no server has these names.
Run askForTitles(const QString& emulator, const QString& home = {},
                 const QString& workingFolder = {})
{
    QProcess adapter;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!home.isEmpty())
        environment.insert(u"HOME"_s, home);
    if (!workingFolder.isEmpty())
        adapter.setWorkingDirectory(workingFolder);
    environment.remove(u"ZENDRIX_MAME"_s);
    environment.insert(u"DISPLAY"_s, u":none"_s);
    environment.insert(u"WAYLAND_DISPLAY"_s, u"no-such-compositor"_s);
    environment.insert(u"WAYLAND_SOCKET"_s, u"99"_s);
    if (!emulator.isEmpty())
        environment.insert(u"ZENDRIX_MAME"_s, emulator);
    // The fallback may be the real emulator: PATH must not find another one.
    environment.insert(u"PATH"_s, u"/nonexistent"_s);
    adapter.setProcessEnvironment(environment);
    adapter.start(QString::fromUtf8(ZENDRIX_MAME_ADAPTER), {u"--titles"_s});
    if (!adapter.waitForFinished(deadlineMs))
        qFatal("the adapter did not end");
    return {adapter.exitCode(), adapter.readAllStandardOutput(), adapter.readAllStandardError()};
}

// A stand-in emulator that runs `body` (shell commands) for every call.
QString writeEmulator(const QTemporaryDir& folder, const QByteArray& body)
{
    const QString path = folder.filePath(u"mame"_s);
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    script.write("#!/bin/sh\n" + body + '\n');
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class AdapterTitlesTest : public QObject
{
    Q_OBJECT

private slots:
    void listsTheRealEmulatorsMachines();
    void tellsTheRealEmulatorsSnapshotFolder_data();
    void tellsTheRealEmulatorsSnapshotFolder();
    void snapshotFolderOfAStandIn();
    void standIns_data();
    void standIns();
    void noEmulator();
    void endsWhenNothingReadsTheAnswer();
};

void AdapterTitlesTest::listsTheRealEmulatorsMachines()
{
    if (!QFile::exists(realEmulator))
        QSKIP("Debian's emulator is not installed");
    const Run run = askForTitles(realEmulator);
    QCOMPARE(run.status, 0);
    // After the snapshot folder (tellsTheRealEmulatorsSnapshotFolder()).
    QVERIFY(run.output.startsWith("\tsnapshots\t/"));
    QVERIFY(run.output.mid(run.output.indexOf('\n') + 1).startsWith("005\t005\n"));
    QVERIFY(run.output.contains("\npong\tPong (Rev E) [TTL]\n"));
    QVERIFY(run.output.contains("\npacman\tPac-Man (Midway)\n"));
    QVERIFY(run.output.contains("\nattache\tAttach\xc3\xa9\n"));
    QVERIFY(!run.output.contains("Description:"));
    QVERIFY(run.output.count('\n') > 40000);
}

// Where the real emulator saves its snapshots, run in the adapter's folder with HOME of the test:
// its settings file in HOME's .mame, if any, else Debian's.
void AdapterTitlesTest::tellsTheRealEmulatorsSnapshotFolder_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("folder");
    // %1 is HOME, %2 the folder the adapter runs in.
    QTest::newRow("Debian's settings") << QByteArray() << u"%1/.mame/snap"_s;
    QTest::newRow("a variable") << QByteArray("snapshot_directory $HOME/pictures\n")
                                << u"%1/pictures"_s;
    QTest::newRow("braced") << QByteArray("snapshot_directory ${HOME}/b\n") << u"%1/b"_s;
    QTest::newRow("home") << QByteArray("snapshot_directory ~/shots\n") << u"%1/shots"_s;
    QTest::newRow("relative") << QByteArray("snapshot_directory shots\n") << u"%2/shots"_s;
    QTest::newRow("quoted, with a space")
        << QByteArray("snapshot_directory \"/tmp/my shots\"\n") << u"/tmp/my shots"_s;
}

void AdapterTitlesTest::tellsTheRealEmulatorsSnapshotFolder()
{
    if (!QFile::exists(realEmulator))
        QSKIP("Debian's emulator is not installed");
    if (!QFile::exists(u"/etc/mame/mame.ini"_s))
        QSKIP("Debian's settings file is not installed");
    QFETCH(QByteArray, settings);
    QFETCH(QString, folder);
    QTemporaryDir home;
    QTemporaryDir working;
    if (!settings.isEmpty()) {
        QVERIFY(QDir(home.path()).mkpath(u".mame"_s));
        QFile ini(home.filePath(u".mame/mame.ini"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(settings);
    }
    const Run run = askForTitles(realEmulator, home.path(), working.path());
    QCOMPARE(run.status, 0);
    const QByteArray told =
        "\tsnapshots\t" +
        QString(folder).replace(u"%1"_s, home.path()).replace(u"%2"_s, working.path()).toUtf8() +
        '\n';
    QVERIFY2(run.output.startsWith(told + "005\t005\n"), run.output.first(200).constData());
    QVERIFY(run.output.contains("\npong\tPong (Rev E) [TTL]\n"));
}

// A stand-in that lists its settings: the folder comes first; one that lists none tells none.
void AdapterTitlesTest::snapshotFolderOfAStandIn()
{
    QTemporaryDir folder;
    const QByteArray listing = "[ \"$1\" = -listfull ] || exit 9\n"
                               "echo 'pong \"Pong\"'";
    const Run without = askForTitles(writeEmulator(folder, listing));
    QCOMPARE(without.status, 0);
    QCOMPARE(without.output, QByteArray("pong\tPong\n"));
    const Run with = askForTitles(
        writeEmulator(folder, "[ \"$1\" = -showconfig ] && { echo 'rompath roms'; "
                              "echo 'snapshot_directory /srv/e\xcc\x81/\xd9\x84'; exit 0; }\n" +
                                  listing));
    QCOMPARE(with.status, 0);
    QCOMPARE(with.output, QByteArray("\tsnapshots\t/srv/e\xcc\x81/\xd9\x84\npong\tPong\n"));
}

void AdapterTitlesTest::standIns_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("error");

    QTest::newRow("lists") << QByteArray(
                                  "[ \"$1\" = -listfull ] || exit 9\n"
                                  "echo 'Name:             Description:'\n"
                                  "echo 'dkongjr           \"Donkey Kong Junior (US set F-2)\"'")
                           << 0 << QByteArray("dkongjr\tDonkey Kong Junior (US set F-2)\n")
                           << QByteArray();
    // An emulator of the legacy switches: whatever it prints, a refusal gives no list.
    QTest::newRow("refuses the list")
        << QByteArray("echo 'pacman \"Pac-Man\"'; echo 'Error: unknown option: -listfull'; exit 6")
        << 1 << QByteArray() << QByteArray("-listfull ended with status 6");
    QTest::newRow("lists nothing") << QByteArray("echo 'Name: Description:'") << 1 << QByteArray()
                                   << QByteArray("-listfull listed no machine");
    QTest::newRow("killed") << QByteArray("echo 'pong \"Pong\"'; kill -KILL $$") << 1
                            << QByteArray() << QByteArray("-listfull was killed by signal 9");
    // Debian's emulator would wait on a display that does not answer, even to list.
    QTest::newRow("asked without a display")
        << QByteArray("echo \"pong \\\"${DISPLAY-}${WAYLAND_DISPLAY-}${WAYLAND_SOCKET-}none\\\"\"")
        << 0 << QByteArray("pong\tnone\n") << QByteArray();
}

void AdapterTitlesTest::standIns()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, error);
    QTemporaryDir folder;
    const Run run = askForTitles(writeEmulator(folder, body));
    QCOMPARE(run.status, status);
    QCOMPARE(run.output, output);
    QVERIFY2(run.errors.contains(error), run.errors.constData());
}

void AdapterTitlesTest::noEmulator()
{
    QTemporaryDir folder;
    const Run run = askForTitles(folder.filePath(u"missing/mame"_s));
    QCOMPARE(run.status, 127);
    QCOMPARE(run.output, QByteArray());
    QVERIFY2(run.errors.contains("cannot find the emulator"), run.errors.constData());
}

// A front-end that has gone reads the answer no more: the request ends, and its emulator with it,
// however long the emulator would take. The reader here holds the pipe of the adapter's
// standard output open, reading nothing, until it is told to go.
void AdapterTitlesTest::endsWhenNothingReadsTheAnswer()
{
    QTemporaryDir folder;
    const QString pidFile = folder.filePath(u"pid"_s);
    // Its settings, asked beside the list, come at once.
    const QString emulator =
        writeEmulator(folder, "[ \"$1\" = -showconfig ] && exit 0\necho $$ > '" + pidFile.toUtf8() +
                                  ".part'; mv '" + pidFile.toUtf8() + ".part' '" +
                                  pidFile.toUtf8() + "'; exec /bin/sleep 600");
    const QString go = folder.filePath(u"go"_s);
    const QString status = folder.filePath(u"status"_s);
    QProcess pipeline;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ZENDRIX_MAME"_s, emulator);
    pipeline.setProcessEnvironment(environment);
    pipeline.start(u"/bin/sh"_s, {u"-c"_s,
                                  u"{ \"$1\" --titles; echo $? > \"$3\"; } | "
                                  "while [ ! -e \"$2\" ]; do /bin/sleep 0.05; done"_s,
                                  u"sh"_s, QString::fromUtf8(ZENDRIX_MAME_ADAPTER), go, status});
    QVERIFY(pipeline.waitForStarted(deadlineMs));
    QVERIFY(zendrix::testing::waitUntil([&] { return QFile::exists(pidFile); },
                                        [&] { return pipeline.state() == QProcess::NotRunning; }));
    QFile recorded(pidFile);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    const auto listing = static_cast<pid_t>(recorded.readAll().trimmed().toLongLong());
    QVERIFY(listing > 0);

    QFile(go).open(QIODevice::WriteOnly);
    const bool ended = pipeline.waitForFinished(deadlineMs);
    if (!ended)
        ::kill(listing, SIGKILL);
    QVERIFY(ended);
    QFile statusFile(status);
    QVERIFY(statusFile.open(QIODevice::ReadOnly));
    QCOMPARE(statusFile.readAll(), QByteArray("1\n"));
    const QByteArray errors = pipeline.readAllStandardError();
    QVERIFY2(errors.contains("-listfull was stopped: nothing reads the answer any more"),
             errors.constData());
    // Reaped by the adapter before it ended.
    QVERIFY(::kill(listing, 0) != 0 && errno == ESRCH);
}

QTEST_GUILESS_MAIN(AdapterTitlesTest)
#include "tst_adapter_titles.moc"
