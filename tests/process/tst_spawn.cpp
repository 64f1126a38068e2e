// SPDX-License-Identifier: GPL-3.0-or-later
// The one process start, with real programs: what a started program gets of its caller (its
// streams, no other descriptor, its group, its signals, its environment), what a failed start
// says, and what becomes of a child that is ended, reaped or let go.

#include "process/posix_parts.h"
#include "process/spawn.h"
#include "tests/support/child_processes.h"
#include "tests/support/deadline.h"
#include "tests/support/settling.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using zendrix::process::Child;
using zendrix::process::Group;
using zendrix::process::Program;
using zendrix::process::Stream;
using zendrix::testing::processEnded;

Q_DECLARE_METATYPE(Stream)
Q_DECLARE_METATYPE(Group)

namespace {

// A program of the shell: `/bin/sh -c script`.
Program shell(const QString& script)
{
    return Program{"/bin/sh", {"sh", "-c", script.toStdString()}};
}

// What a descriptor of a process leads to, as /proc tells it.
QString target(int descriptor, const QString& process = u"self"_s)
{
    char text[4096];
    const QByteArray link = QFile::encodeName(u"/proc/%1/fd/%2"_s.arg(process).arg(descriptor));
    const ssize_t length = ::readlink(link.constData(), text, sizeof text);
    return length < 0 ? QString() : QString::fromUtf8(text, length);
}

// `told`, as /bin/sleep 600: started, the program is what it got of its caller until it is
// ended, which /proc shows once the system has made it the new program and it has gone to
// sleep. A start returns a little before that is done, and the program's own start (its loader,
// its locale) opens files for a moment, so a look at it waits until the system says it sleeps.
zendrix::process::Started sleeper(Program told)
{
    told.path = "/bin/sleep";
    told.arguments = {"sleep", "600"};
    zendrix::process::Started started = zendrix::process::spawn(told);
    if (started.error != 0)
        return started;
    const QString environment = u"/proc/%1/environ"_s.arg(started.child.id());
    const bool made = QTest::qWaitFor(
        [&] {
            QFile file(environment);
            if (!file.open(QIODevice::ReadOnly) || file.readAll().isEmpty())
                return false;
            QFile waits(u"/proc/%1/wchan"_s.arg(started.child.id()));
            if (!waits.open(QIODevice::ReadOnly))
                return false;
            const QByteArray where = waits.readAll();
            return where.contains("sleep");
        },
        zendrix::testing::deadlineMs);
    if (!made)
        qFatal("%s never became a program", qPrintable(environment));
    return started;
}

// A line of /proc/PID/status, such as "SigBlk", its value read as hexadecimal.
qulonglong statusField(pid_t id, const QByteArray& name)
{
    QFile status(u"/proc/%1/status"_s.arg(id));
    if (!status.open(QIODevice::ReadOnly))
        return ~0ull;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().toULongLong(nullptr, 16);
    return ~0ull;
}

} // namespace

class SpawnTest : public QObject
{
    Q_OBJECT

private slots:
    void streams_data();
    void streams();
    void noOtherDescriptorReachesTheProgram();
    void groups_data();
    void groups();
    void signalsStartAsTold();
    void environmentIsTheCallersChangedAsTold();
    void aFailedStartSaysWhy_data();
    void aFailedStartSaysWhy();
    void endsAreTold_data();
    void endsAreTold();
    void aChildThatGoesEndsItsGroup_data();
    void aChildThatGoesEndsItsGroup();
    void aReleasedChildRunsOn();
    void aWriteToAGoneReaderRaisesNoSignal();
};

void SpawnTest::streams_data()
{
    QTest::addColumn<Stream>("input");
    QTest::addColumn<Stream>("output");
    QTest::addColumn<Stream>("error");
    QTest::newRow("as a program is started by default")
        << Stream::Null << Stream::Inherited << Stream::Inherited;
    QTest::newRow("all three pipes") << Stream::Pipe << Stream::Pipe << Stream::Pipe;
    QTest::newRow("input the caller's, the others the null device")
        << Stream::Inherited << Stream::Null << Stream::Null;
}

// Each stream is what it is told: the caller's own, the null device, or a pipe whose other end
// the child holds, not blocking.
void SpawnTest::streams()
{
    QFETCH(Stream, input);
    QFETCH(Stream, output);
    QFETCH(Stream, error);
    Program program;
    program.input = input;
    program.output = output;
    program.error = error;
    zendrix::process::Started started = sleeper(program);
    QCOMPARE(started.error, 0);
    const QString child = QString::number(started.child.id());
    const Stream told[] = {input, output, error};
    const zendrix::process::FileDescriptor* ends[] = {&started.child.input, &started.child.output,
                                                      &started.child.error};
    for (int fd = 0; fd < 3; ++fd) {
        const QString got = target(fd, child);
        switch (told[fd]) {
        case Stream::Inherited:
            QCOMPARE(got, target(fd));
            QCOMPARE(ends[fd]->get(), -1);
            break;
        case Stream::Null:
            QCOMPARE(got, u"/dev/null"_s);
            QCOMPARE(ends[fd]->get(), -1);
            break;
        case Stream::Pipe:
            QVERIFY2(got.startsWith(u"pipe:["_s), qPrintable(got));
            QCOMPARE(got, target(ends[fd]->get()));
            QVERIFY(fcntl(ends[fd]->get(), F_GETFL) & O_NONBLOCK);
            QVERIFY(fcntl(ends[fd]->get(), F_GETFD) & FD_CLOEXEC);
            break;
        }
    }
}

// A descriptor the caller holds open without close-on-exec stays the caller's.
void SpawnTest::noOtherDescriptorReachesTheProgram()
{
    const int leaked = ::open("/dev/zero", O_RDONLY);
    QVERIFY(leaked > 2);
    zendrix::process::Started started = sleeper(Program{});
    ::close(leaked);
    QCOMPARE(started.error, 0);
    QCOMPARE(QDir(u"/proc/%1/fd"_s.arg(started.child.id()))
                 .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
             (QStringList{u"0"_s, u"1"_s, u"2"_s}));
}

void SpawnTest::groups_data()
{
    QTest::addColumn<Group>("group");
    QTest::addColumn<bool>("leadsItsGroup");
    QTest::addColumn<bool>("leadsItsSession");
    QTest::newRow("the caller's") << Group::Caller << false << false;
    QTest::newRow("its own") << Group::Own << true << false;
    QTest::newRow("a session of its own") << Group::Session << true << true;
}

void SpawnTest::groups()
{
    QFETCH(Group, group);
    QFETCH(bool, leadsItsGroup);
    QFETCH(bool, leadsItsSession);
    Program program;
    program.group = group;
    zendrix::process::Started started = sleeper(program);
    QCOMPARE(started.error, 0);
    QCOMPARE(started.child.leadsGroup(), leadsItsGroup);
    const pid_t child = started.child.id();
    QCOMPARE(getpgid(child), leadsItsGroup ? child : getpgrp());
    QCOMPARE(getsid(child), leadsItsSession ? child : getsid(0));
}

// By default nothing is blocked or ignored, whatever the caller blocks and ignores; told
// otherwise, the program starts with what it is told.
void SpawnTest::signalsStartAsTold()
{
    const sigset_t userSignal = zendrix::process::signalSet({SIGUSR1});
    const zendrix::process::SignalMaskGuard blocked(userSignal);
    const zendrix::process::SignalIgnoredGuard ignored(SIGUSR2);
    // Bit N - 1 for signal N; signals 32 and 33 are the C library's own.
    constexpr qulonglong classic = (1ull << 31) - 1;
    constexpr qulonglong user1 = 1ull << (SIGUSR1 - 1);
    constexpr qulonglong user2 = 1ull << (SIGUSR2 - 1);

    zendrix::process::Started fresh = sleeper(Program{});
    QCOMPARE(fresh.error, 0);
    QCOMPARE(statusField(fresh.child.id(), "SigBlk") & classic, 0ull);
    QCOMPARE(statusField(fresh.child.id(), "SigIgn") & classic, 0ull);

    Program asTheCaller;
    asTheCaller.blocked = userSignal;
    asTheCaller.defaulted = zendrix::process::signalSet({});
    zendrix::process::Started kept = sleeper(asTheCaller);
    QCOMPARE(kept.error, 0);
    QCOMPARE(statusField(kept.child.id(), "SigBlk") & classic, user1);
    QCOMPARE(statusField(kept.child.id(), "SigIgn") & user2, user2);
}

// The caller's environment, less what is unset, with what is set in place of the caller's own
// of that name: each variable once, as the program's own environment holds it.
void SpawnTest::environmentIsTheCallersChangedAsTold()
{
    const char* names[] = {"ZENDRIX_SPAWN_A", "ZENDRIX_SPAWN_AB", "ZENDRIX_SPAWN_B",
                           "ZENDRIX_SPAWN_B_C", "ZENDRIX_SPAWN_E"};
    qputenv(names[0], "the caller's");
    qputenv(names[1], "kept");
    qputenv(names[2], "the caller's");
    qputenv(names[3], "kept");
    qputenv(names[4], "the caller's");
    Program program;
    program.set = {{"ZENDRIX_SPAWN_A", "set \xc3\x86r\xc3\xb8"}, {"ZENDRIX_SPAWN_E", ""}};
    program.unset = {"ZENDRIX_SPAWN_B"};
    zendrix::process::Started started = sleeper(program);
    for (const char* name : names)
        qunsetenv(name);
    QCOMPARE(started.error, 0);
    QFile environment(u"/proc/%1/environ"_s.arg(started.child.id()));
    QVERIFY(environment.open(QIODevice::ReadOnly));
    QList<QByteArray> ours;
    for (const QByteArray& entry : environment.readAll().split('\0'))
        if (entry.startsWith("ZENDRIX_SPAWN_"))
            ours.append(entry);
    std::sort(ours.begin(), ours.end());
    QCOMPARE(ours,
             (QList<QByteArray>{"ZENDRIX_SPAWN_A=set \xc3\x86r\xc3\xb8", "ZENDRIX_SPAWN_AB=kept",
                                "ZENDRIX_SPAWN_B_C=kept", "ZENDRIX_SPAWN_E="}));
}

void SpawnTest::aFailedStartSaysWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // null for none
    QTest::addColumn<bool>("executable");
    QTest::addColumn<int>("error");
    QTest::newRow("no such file") << u"missing"_s << QByteArray() << false << ENOENT;
    QTest::newRow("not executable") << u"plain"_s << QByteArray("#!/bin/sh\n") << false << EACCES;
    QTest::newRow("an empty file") << u"empty"_s << QByteArray("") << true << ENOEXEC;
    QTest::newRow("a missing interpreter")
        << u"script"_s << QByteArray("#!/nonexistent/sh\n") << true << ENOENT;
    QTest::newRow("a folder") << u"folder"_s << QByteArray() << true << EACCES;
}

// Nothing is started, and the reason is the system's.
void SpawnTest::aFailedStartSaysWhy()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, executable);
    QFETCH(int, error);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(name);
    if (name == u"folder"_s) {
        QVERIFY(QDir().mkpath(path));
    } else if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QVERIFY(file.setPermissions(executable ? QFile::ReadOwner | QFile::ExeOwner
                                               : QFile::ReadOwner));
    }
    Program program{path.toStdString(), {name.toStdString()}};
    program.output = Stream::Pipe;
    const zendrix::process::Started started = zendrix::process::spawn(program);
    QCOMPARE(started.error, error);
    QCOMPARE(started.child.id(), 0);
    QCOMPARE(started.child.output.get(), -1);
    QCOMPARE(zendrix::testing::childProcesses(), QStringList());
}

void SpawnTest::endsAreTold_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("exited");
    QTest::addColumn<int>("code");
    QTest::newRow("status 0") << u"exit 0"_s << true << 0;
    QTest::newRow("status 3") << u"exit 3"_s << true << 3;
    QTest::newRow("a termination") << u"kill -TERM $$"_s << false << int(SIGTERM);
}

// Its end is known without reaping it (it waits as a zombie), then reaping takes it off.
void SpawnTest::endsAreTold()
{
    QFETCH(QString, script);
    QFETCH(bool, exited);
    QFETCH(int, code);
    zendrix::process::Started started = zendrix::process::spawn(shell(script));
    QCOMPARE(started.error, 0);
    Child& child = started.child;
    const pid_t id = child.id();
    QVERIFY(child.waitUntil(zendrix::process::Clock::now() +
                            std::chrono::milliseconds(zendrix::testing::deadlineMs)));
    const std::optional<zendrix::process::End> peeked = child.peekEnd();
    QVERIFY(peeked);
    QCOMPARE(peeked->exited, exited);
    QCOMPARE(peeked->code, code);
    QCOMPARE(zendrix::testing::childProcesses(), QStringList{u"%1 Z"_s.arg(id)});
    const std::optional<zendrix::process::End> reaped = child.reapIfEnded();
    QVERIFY(reaped);
    QCOMPARE(reaped->exited, exited);
    QCOMPARE(reaped->code, code);
    QCOMPARE(child.id(), 0);
    QCOMPARE(zendrix::testing::childProcesses(), QStringList());
}

void SpawnTest::aChildThatGoesEndsItsGroup_data()
{
    QTest::addColumn<Group>("group");
    QTest::addColumn<bool>("whatItStartedEnds");
    QTest::newRow("its own group ends with it") << Group::Own << true;
    QTest::newRow("the caller's group is left alone") << Group::Caller << false;
}

// A child destroyed while it runs is killed, with its whole group when it leads one, and reaped
// before the destruction returns.
void SpawnTest::aChildThatGoesEndsItsGroup()
{
    QFETCH(Group, group);
    QFETCH(bool, whatItStartedEnds);
    Program program = shell(u"/bin/sleep 600 & echo $!; wait"_s);
    program.output = Stream::Pipe;
    program.group = group;
    std::optional<zendrix::process::Started> started = zendrix::process::spawn(program);
    QCOMPARE(started->error, 0);
    QByteArray line;
    const auto deadline =
        zendrix::process::Clock::now() + std::chrono::milliseconds(zendrix::testing::deadlineMs);
    while (!line.endsWith('\n') && zendrix::process::Clock::now() < deadline) {
        pollfd readable{started->child.output.get(), POLLIN, 0};
        poll(&readable, 1, zendrix::process::millisecondsUntil(deadline));
        char byte = 0;
        if (::read(started->child.output.get(), &byte, 1) == 1)
            line.append(byte);
    }
    const auto sleeper = static_cast<pid_t>(line.trimmed().toLongLong());
    QVERIFY(sleeper > 0);

    started.reset();
    QCOMPARE(zendrix::testing::childProcesses(), QStringList());
    if (whatItStartedEnds) {
        QVERIFY(zendrix::testing::waitUntil([&] { return processEnded(sleeper); }));
    } else {
        QVERIFY(!processEnded(sleeper));
        ::kill(sleeper, SIGKILL);
    }
}

// Let go, a child runs on, for the caller to collect or not.
void SpawnTest::aReleasedChildRunsOn()
{
    Program program{"/bin/sleep", {"sleep", "600"}};
    program.group = Group::Session;
    std::optional<zendrix::process::Started> started = zendrix::process::spawn(program);
    QCOMPARE(started->error, 0);
    const pid_t id = started->child.id();
    started->child.release();
    QCOMPARE(started->child.id(), 0);
    started.reset();
    QVERIFY(!processEnded(id));
    ::kill(id, SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(id, &status, 0), id);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// SIGPIPE is at its default action here: a signal would end the test.
void SpawnTest::aWriteToAGoneReaderRaisesNoSignal()
{
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    ::close(ends[0]);
    const ssize_t written = zendrix::process::writeWithoutPipeSignal(ends[1], "lost");
    const int error = errno;
    ::close(ends[1]);
    QCOMPARE(written, ssize_t(-1));
    QCOMPARE(error, EPIPE);
    sigset_t pending;
    sigpending(&pending);
    QVERIFY(!sigismember(&pending, SIGPIPE));
}

QTEST_GUILESS_MAIN(SpawnTest)
#include "tst_spawn.moc"
