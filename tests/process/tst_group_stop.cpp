// SPDX-License-Identifier: GPL-3.0-or-later
// Ending a child with its group, with real programs: one that ends at the termination, one that
// ignores it, one that has ended and left a process in its group, one whose leftover ignores
// the termination; stepped as a caller's loop steps it and finished at once, with the leftovers
// awaited and killed, and as a subreaper, whose leftovers are its own children.

#include "process/group_stop.h"
#include "process/posix_parts.h"
#include "process/spawn.h"
#include "tests/support/child_processes.h"
#include "tests/support/deadline.h"

#include <QByteArray>
#include <QScopeGuard>
#include <QTest>

#include <chrono>
#include <optional>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using zendrix::process::Clock;
using zendrix::process::GroupStop;
using zendrix::process::Leftovers;
using zendrix::testing::childProcesses;
using zendrix::testing::processEnded;

Q_DECLARE_METATYPE(Leftovers)

namespace {

constexpr std::chrono::milliseconds testDeadline{zendrix::testing::deadlineMs};

// What the scripts are given as a grace where none is to run out: one that did would show as a
// kill.
constexpr std::chrono::milliseconds unending = testDeadline;

// The first line the program writes, read as a process id; 0 when none came in time.
pid_t firstLineId(zendrix::process::Child& child)
{
    QByteArray line;
    const Clock::time_point deadline = Clock::now() + testDeadline;
    while (!line.endsWith('\n') && Clock::now() < deadline) {
        pollfd readable{child.output.get(), POLLIN, 0};
        poll(&readable, 1, zendrix::process::millisecondsUntil(deadline));
        char byte = 0;
        if (::read(child.output.get(), &byte, 1) == 1)
            line.append(byte);
    }
    return static_cast<pid_t>(line.trimmed().toLongLong());
}

// This process as a subreaper for as long as it lives.
class Subreaper
{
public:
    explicit Subreaper(bool on) : m_on(on)
    {
        if (m_on)
            prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    Subreaper(const Subreaper&) = delete;
    Subreaper& operator=(const Subreaper&) = delete;
    ~Subreaper()
    {
        if (m_on)
            prctl(PR_SET_CHILD_SUBREAPER, 0);
    }

private:
    bool m_on;
};

} // namespace

class GroupStopTest : public QObject
{
    Q_OBJECT

private slots:
    void endsTheGroup_data();
    void endsTheGroup();
    void aChildThatHasGoneIsDoneAtOnce();
};

void GroupStopTest::endsTheGroup_data()
{
    // The script writes the id of the process that is to end last once it is ready.
    QTest::addColumn<QString>("script");
    // Whether the script itself has ended before the stop begins.
    QTest::addColumn<bool>("endedFirst");
    QTest::addColumn<int>("graceMs");
    QTest::addColumn<Leftovers>("leftovers");
    // Driven step by step, as a caller's loop does, rather than by finish().
    QTest::addColumn<bool>("stepped");
    QTest::addColumn<bool>("subreaper");
    // How the script ended, and whether SIGKILL had to be sent.
    QTest::addColumn<bool>("exited");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("killed");

    const QString endsAtTermination = u"echo $$; exec /bin/sleep 600"_s;
    const QString ignoresTermination = u"trap '' TERM; echo $$; exec /bin/sleep 600"_s;
    const QString leavesOne = u"/bin/sh -c 'echo $$; exec /bin/sleep 600' &"_s;
    const QString leavesOneThatIgnores =
        u"(trap '' TERM; exec /bin/sh -c 'echo $$; exec /bin/sleep 600') & wait"_s;
    const int unendingMs = int(unending.count());
    for (const bool stepped : {true, false}) {
        const QByteArray form = stepped ? "stepped: " : "finished: ";
        QTest::newRow((form + "ends at the termination").constData())
            << endsAtTermination << false << unendingMs << Leftovers::Awaited << stepped << false
            << false << int(SIGTERM) << false;
        QTest::newRow((form + "no grace, killed at once").constData())
            << ignoresTermination << false << 0 << Leftovers::Awaited << stepped << false << false
            << int(SIGKILL) << true;
        QTest::newRow((form + "ended, its leftover ends at the termination").constData())
            << leavesOne << true << unendingMs << Leftovers::Awaited << stepped << false << true
            << 0 << false;
        QTest::newRow((form + "ended, its leftover reaped by the subreaper").constData())
            << leavesOne << true << unendingMs << Leftovers::Awaited << stepped << true << true << 0
            << false;
    }
    // The grace runs out in these: the test steps, so that a kill that does not come fails at
    // the first step after the grace rather than waiting for ever.
    QTest::newRow("ignores the termination, killed after the grace")
        << ignoresTermination << false << 200 << Leftovers::Awaited << true << false << false
        << int(SIGKILL) << true;
    QTest::newRow("its leftover ignores the termination, killed after the grace")
        << leavesOneThatIgnores << false << 200 << Leftovers::Awaited << true << false << false
        << int(SIGTERM) << true;
    QTest::newRow("its leftover ignores it, the subreaper reaps it after the grace")
        << leavesOneThatIgnores << false << 200 << Leftovers::Awaited << true << true << false
        << int(SIGTERM) << true;
    // Not looked for: what is left is killed as the script ends, the grace or not.
    QTest::newRow("leftovers killed: its leftover ignores the termination")
        << leavesOneThatIgnores << false << unendingMs << Leftovers::Killed << true << false
        << false << int(SIGTERM) << true;
    QTest::newRow("leftovers killed: ended, its leftover killed")
        << leavesOne << true << unendingMs << Leftovers::Killed << true << false << true << 0
        << true;
    QTest::newRow("leftovers killed: ignores the termination, killed after the grace")
        << ignoresTermination << false << 200 << Leftovers::Killed << true << false << false
        << int(SIGKILL) << true;
}

// The script and everything in its group end; it is reaped, and so is all that is this
// process's; a leftover that is looked for is gone once the stop is done.
void GroupStopTest::endsTheGroup()
{
    QFETCH(QString, script);
    QFETCH(bool, endedFirst);
    QFETCH(int, graceMs);
    QFETCH(Leftovers, leftovers);
    QFETCH(bool, stepped);
    QFETCH(bool, subreaper);
    QFETCH(bool, exited);
    QFETCH(int, code);
    QFETCH(bool, killed);
    const Subreaper reaper(subreaper);
    zendrix::process::Program program{"/bin/sh", {"sh", "-c", script.toStdString()}};
    program.output = zendrix::process::Stream::Pipe;
    zendrix::process::Started started = zendrix::process::spawn(program);
    QCOMPARE(started.error, 0);
    zendrix::process::Child& child = started.child;
    const pid_t last = firstLineId(child);
    QVERIFY(last > 0);
    // A stop that fails leaves nothing running for the next case.
    const auto leftBehind = qScopeGuard([last] {
        if (!processEnded(last))
            ::kill(last, SIGKILL);
    });
    if (endedFirst)
        QVERIFY(child.waitUntil(Clock::now() + testDeadline));

    const std::chrono::milliseconds grace(graceMs);
    GroupStop stop(child, grace, leftovers);
    // No earlier than the stop's own kill is due.
    const Clock::time_point killDue = Clock::now() + grace;
    std::optional<zendrix::process::End> end;
    if (!stepped) {
        end = stop.finish();
    } else {
        const Clock::time_point deadline = Clock::now() + testDeadline;
        for (;;) {
            const Clock::time_point at = Clock::now();
            // The script was the first of its group to end, and the last process is gone.
            const bool groupGone = child.peekEnd() && processEnded(last);
            end = stop.step();
            if (end)
                break;
            QVERIFY2(!groupGone, "not reaped once its group had gone");
            if (at >= killDue)
                QVERIFY2(stop.killed(), "not killed once the grace had run out");
            if (!stop.killed())
                QVERIFY2(stop.nextStep() <= killDue, "no step due for the kill");
            QVERIFY2(at < deadline, "the stop never ended");
            pollfd ended{child.peekEnd() ? -1 : child.endDescriptor(), POLLIN, 0};
            poll(&ended, 1, zendrix::process::millisecondsUntil(stop.nextStep()));
        }
    }
    QVERIFY(stop.done());
    QCOMPARE(stop.nextStep(), Clock::time_point::max());
    QCOMPARE(end->exited, exited);
    QCOMPARE(end->code, code);
    QCOMPARE(stop.killed(), killed);
    QCOMPARE(child.id(), 0);
    QCOMPARE(childProcesses(), QStringList());
    if (leftovers == Leftovers::Awaited) {
        QVERIFY(processEnded(last));
    } else {
        QVERIFY(zendrix::testing::endedOrKilled(last));
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(last), zendrix::testing::deadlineMs);
    }
}

// Reaped already, or never started: nothing to signal, nothing to wait for.
void GroupStopTest::aChildThatHasGoneIsDoneAtOnce()
{
    zendrix::process::Child none;
    GroupStop stop(none, unending, Leftovers::Awaited);
    QVERIFY(stop.done());
    QVERIFY(stop.step());
    QVERIFY(!stop.killed());
}

QTEST_GUILESS_MAIN(GroupStopTest)
#include "tst_group_stop.moc"
