// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/system/child_process.h"

#include "adapter/core/emulator_command.h"
#include "process/group_stop.h"
#include "process/posix_parts.h"
#include "process/spawn.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zendrix::adapter {

namespace {

using process::Clock;
using process::FileDescriptor;
using process::millisecondsUntil;

// ---- Reading a probe's output ----

// After the probe has ended, its output counts as read once nothing more has come for this long:
// a process it left behind may hold the pipe open without writing.
constexpr std::chrono::milliseconds drainedMoment{100};
// When the system cannot watch for the probe's end on a descriptor, how often to look.
constexpr std::chrono::milliseconds endCheckInterval{10};

// Reads the probe's output into `output` until the probe has ended and its output is drained.
// False when it writes more than capturedOutputLimit, or has not ended by the deadline. The probe
// is not reaped here, so that its group can still be ended.
bool readProbe(process::Child& probe, Clock::time_point deadline, std::string& output)
{
    bool ended = false;
    std::size_t afterEnd = 0;
    FileDescriptor& stream = probe.output;
    const std::size_t drainLimit = process::pipeCapacity(stream.get());
    for (;;) {
        if (ended && (stream.get() < 0 || afterEnd >= drainLimit))
            return true;
        if (Clock::now() >= deadline)
            return ended;
        int timeout = millisecondsUntil(deadline);
        if (ended)
            timeout = std::min(timeout, static_cast<int>(drainedMoment.count()));
        else if (probe.endDescriptor() < 0)
            timeout = std::min(timeout, static_cast<int>(endCheckInterval.count()));
        std::array<pollfd, 2> waited{pollfd{stream.get(), POLLIN, 0},
                                     pollfd{ended ? -1 : probe.endDescriptor(), POLLIN, 0}};
        const int ready = poll(waited.data(), waited.size(), timeout);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready == 0 && ended)
            return true;
        if (!ended && probe.peekEnd())
            ended = true;
        if (waited[0].revents == 0)
            continue;
        std::array<char, 4096> buffer{};
        const ssize_t count = read(stream.get(), buffer.data(), buffer.size());
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count <= 0) {
            stream.reset();
            continue;
        }
        output.append(buffer.data(), static_cast<std::size_t>(count));
        if (ended)
            afterEnd += static_cast<std::size_t>(count);
        if (output.size() > capturedOutputLimit)
            return false;
    }
}

// ---- Running the emulator ----

// The child's standard error: copied to this process's own as it comes, its last lines kept.
class ErrorCopy
{
public:
    ErrorCopy(FileDescriptor& readEnd, LineTail& tail) : m_readEnd(readEnd), m_tail(tail) {}

    // -1 once the stream has ended.
    int descriptor() const { return m_readEnd.get(); }

    // Copies one piece that can be read without waiting: how many bytes, nothing when there was
    // none or the stream has ended.
    std::optional<std::size_t> copyAvailable()
    {
        if (m_readEnd.get() < 0)
            return std::nullopt;
        std::array<char, 4096> buffer{};
        const ssize_t count = read(m_readEnd.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            return 0;
        if (count < 0 && errno == EAGAIN)
            return std::nullopt;
        if (count <= 0) {
            m_readEnd.reset();
            return std::nullopt;
        }
        const std::string_view bytes(buffer.data(), static_cast<std::size_t>(count));
        m_tail.append(bytes);
        // A standard error that nobody reads any more still leaves the tail to fill.
        if (m_copying)
            m_copying = process::writeAll(STDERR_FILENO, bytes);
        return bytes.size();
    }

    // Copies what the child wrote before it ended, which is in the pipe now. A process it left
    // behind may hold the pipe open and write on, so the copy ends there rather than at the end
    // of the stream.
    void drain()
    {
        if (m_readEnd.get() < 0)
            return;
        const std::size_t capacity = process::pipeCapacity(m_readEnd.get());
        for (std::size_t drained = 0; drained < capacity;) {
            const std::optional<std::size_t> copied = copyAvailable();
            if (!copied)
                break;
            drained += *copied;
        }
    }

private:
    FileDescriptor& m_readEnd;
    LineTail& m_tail;
    bool m_copying = true;
};

// Whether a stop passed on to the child ends it by force once the grace has passed. An
// interrupt is the user's, who can send another; a termination or hang-up comes when the
// session ends, and an emulator that ignores it would outlive the session.
bool stopIsForced(int signal)
{
    return signal == SIGTERM || signal == SIGHUP;
}

// The child and the process group it leads, until both have ended.
class ChildGroup
{
public:
    ChildGroup(process::Child& child, int console, std::chrono::milliseconds stopGrace)
        : m_child(child), m_console(console), m_stopGrace(stopGrace)
    {}

    // Once the child has ended, what is left of its group is stopped as a forced stop does;
    // then its end, once nothing of the group is left and the child is reaped.
    std::optional<process::End> collect()
    {
        if (!m_stop && m_child.peekEnd())
            stop(SIGTERM);
        return m_stop ? m_stop->step() : std::nullopt;
    }

    // How the child ended, waiting for it.
    process::End childEnd() { return m_child.wait(); }

    // Passes `signal` on to the whole group; a forced stop asks the emulator's console first,
    // once, and kills the group once the grace has run out (process::GroupStop). With a
    // console, a hang-up is passed on as a termination: the emulator dies of a hang-up at once,
    // its settings unwritten, and ignores a termination, while a wrapper script ends by either.
    void stop(int signal)
    {
        if (stopIsForced(signal) && m_console >= 0) {
            if (!m_consoleAsked) {
                m_consoleAsked = true;
                // A full pipe or one whose reader has gone: the grace ends the group all the same.
                process::writeWithoutPipeSignal(m_console, consoleExitLine);
            }
            signal = SIGTERM;
        }
        if (!stopIsForced(signal) || m_stop)
            m_child.signal(signal); // its whole group, which it leads
        else
            m_stop.emplace(m_child, m_stopGrace, process::Leftovers::Awaited, signal);
    }

    // A poll() timeout until the stop's next step, -1 for none.
    int timeout() const { return m_stop ? millisecondsUntil(m_stop->nextStep()) : -1; }

private:
    process::Child& m_child;
    const int m_console;
    const std::chrono::milliseconds m_stopGrace;
    bool m_consoleAsked = false;
    // From the first forced stop, or the child's end, on.
    std::optional<process::GroupStop> m_stop;
};

// Waits for the child and its group to end, copying its standard error as it comes and passing
// on the signals that `signals` (a signalfd) takes; kills the group when it outlasts the grace
// after a forced stop. What is left of the group once the child has ended is stopped as well.
ChildEnd watchChild(ChildGroup& group, int signals, ErrorCopy& errors)
{
    ChildEnd end{true, {}};
    for (;;) {
        if (const std::optional<process::End> ended = group.collect()) {
            end.exited = ended->exited;
            end.code = ended->code;
            return end;
        }
        std::array<pollfd, 2> waited{pollfd{signals, POLLIN, 0},
                                     pollfd{errors.descriptor(), POLLIN, 0}};
        const int ready = poll(waited.data(), waited.size(), group.timeout());
        if (ready < 0 && errno == EINTR)
            continue;
        // Nothing left to wait with: wait for the child alone.
        if (ready < 0) {
            const process::End ended = group.childEnd();
            end.exited = ended.exited;
            end.code = ended.code;
            return end;
        }
        if (waited[1].revents != 0)
            errors.copyAvailable();
        if (waited[0].revents == 0)
            continue;
        signalfd_siginfo received{};
        if (read(signals, &received, sizeof received) != sizeof received)
            continue;
        const int signal = static_cast<int>(received.ssi_signo);
        if (signal == SIGCHLD)
            continue;
        group.stop(signal);
        end.stopForwarded = true;
    }
}

} // namespace

std::optional<std::string> captureStandardOutput(const std::string& program,
                                                 std::span<const std::string> arguments,
                                                 std::chrono::milliseconds timeLimit)
{
    const Clock::time_point deadline = Clock::now() + timeLimit;
    process::Program probe{program, {arguments.begin(), arguments.end()}};
    probe.unset.assign(std::begin(displayVariables), std::end(displayVariables));
    probe.output = process::Stream::Pipe;
    probe.error = process::Stream::Null;
    process::Started started = process::spawn(probe);
    if (started.error != 0)
        return std::nullopt;
    std::string output;
    if (!readProbe(started.child, deadline, output))
        return std::nullopt; // the child ends it, and whatever it started, as it goes
    // What it left behind is left alone.
    started.child.wait();
    return output;
}

ChildEnd runChild(const std::string& program, std::span<const std::string> argv,
                  LineTail& errorTail, std::chrono::milliseconds stopGrace, ChildConsole console)
{
    // The signals are taken through a descriptor rather than by handlers, so that one poll
    // waits for the child's output, its end and the signals to pass on.
    const sigset_t taken = process::signalSet({SIGINT, SIGTERM, SIGHUP, SIGCHLD});
    const process::SignalMaskGuard mask(taken);
    const FileDescriptor signals(signalfd(-1, &taken, SFD_CLOEXEC));
    if (signals.get() < 0)
        return {false, std::strerror(errno)};
    // A standard error that nobody reads any more must not kill this process while it copies.
    const process::SignalIgnoredGuard brokenPipes(SIGPIPE);
    // What the child leaves behind becomes this process's child rather than init's, so that its
    // group's members can be told apart from a group that has gone and whose id is another's.
    prctl(PR_SET_CHILD_SUBREAPER, 1);

    // As the emulator would be if it were started in this process's place, but in a group of
    // its own, so that a stop reaches whatever it starts.
    process::Program emulator{program, {argv.begin(), argv.end()}};
    emulator.input =
        console == ChildConsole::ExitLine ? process::Stream::Pipe : process::Stream::Inherited;
    emulator.error = process::Stream::Pipe;
    emulator.group = process::Group::Own;
    emulator.blocked = mask.original();
    emulator.defaulted =
        brokenPipes.wasIgnored() ? process::signalSet({}) : process::signalSet({SIGPIPE});
    process::Started started = process::spawn(emulator);
    if (started.error != 0)
        return {false, std::strerror(started.error)};
    ErrorCopy errors(started.child.error, errorTail);
    ChildGroup group(started.child, started.child.input.get(), stopGrace);
    ChildEnd end = watchChild(group, signals.get(), errors);
    errors.drain();
    errorTail.finish();
    return end;
}

} // namespace zendrix::adapter
