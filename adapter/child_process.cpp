// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/child_process.h"

#include "adapter/posix_parts.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zendrix::adapter {

namespace {

// What a process wrote into a pipe before it ended is in the pipe when it has ended: at most this
// much.
std::size_t pipeCapacity(int descriptor)
{
    return static_cast<std::size_t>(std::max(0, fcntl(descriptor, F_GETPIPE_SZ)));
}

void recordEnd(ChildEnd& end, int status)
{
    end.exited = WIFEXITED(status);
    end.code = end.exited ? WEXITSTATUS(status) : WTERMSIG(status);
}

// ---- Reading a probe's output ----

// After the probe has ended, its output counts as read once nothing more has come for this long:
// a process it left behind may hold the pipe open without writing.
constexpr std::chrono::milliseconds drainedMoment{100};
// When the system cannot watch for the probe's end on a descriptor, how often to look.
constexpr std::chrono::milliseconds endCheckInterval{10};

struct Probe
{
    pid_t pid = 0;
    FileDescriptor output;
    // Readable once the probe has ended; -1 where the system cannot give one.
    FileDescriptor ended;
};

// In a group of its own, so that a probe that fails is killed together with anything it started.
std::optional<Probe> startProbe(const std::string& program, std::span<const std::string> arguments)
{
    std::array<int, 2> pipeEnds{};
    if (pipe2(pipeEnds.data(), O_CLOEXEC) != 0)
        return std::nullopt;
    FileDescriptor readEnd(pipeEnds[0]);
    const FileDescriptor writeEnd(pipeEnds[1]);

    SpawnSettings settings;
    posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&settings.attributes, 0);
    posix_spawn_file_actions_addopen(&settings.fileActions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&settings.fileActions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&settings.fileActions, STDERR_FILENO, "/dev/null", O_WRONLY,
                                     0);
    std::vector<char*> argv = cArgumentList(arguments);
    std::vector<char*> environment = environmentWithoutDisplay();
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), &settings.fileActions, &settings.attributes,
                    argv.data(), environment.data()) != 0)
        return std::nullopt;
    // Through syscall(): Debian 12's <sys/pidfd.h> declares pidfd_open() without C linkage.
    const auto ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    return Probe{child, std::move(readEnd), FileDescriptor(ended)};
}

// Reads the probe's output into `output` until the probe has ended and its output is drained.
// False when it writes more than capturedOutputLimit, or has not ended by the deadline; the
// probe is reaped whenever it has ended.
bool readProbe(Probe& probe, Clock::time_point deadline, std::string& output)
{
    bool ended = false;
    std::size_t afterEnd = 0;
    const std::size_t drainLimit = pipeCapacity(probe.output.get());
    for (;;) {
        if (ended && (probe.output.get() < 0 || afterEnd >= drainLimit))
            return true;
        if (Clock::now() >= deadline)
            return ended;
        int timeout = millisecondsUntil(deadline);
        if (ended)
            timeout = std::min(timeout, static_cast<int>(drainedMoment.count()));
        else if (probe.ended.get() < 0)
            timeout = std::min(timeout, static_cast<int>(endCheckInterval.count()));
        std::array<pollfd, 2> waited{pollfd{probe.output.get(), POLLIN, 0},
                                     pollfd{ended ? -1 : probe.ended.get(), POLLIN, 0}};
        const int ready = poll(waited.data(), waited.size(), timeout);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready == 0 && ended)
            return true;
        if (!ended && waitpid(probe.pid, nullptr, WNOHANG) == probe.pid)
            ended = true;
        if (waited[0].revents == 0)
            continue;
        std::array<char, 4096> buffer{};
        const ssize_t count = read(probe.output.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            probe.output.reset();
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
    ErrorCopy(FileDescriptor readEnd, LineTail& tail) : m_readEnd(std::move(readEnd)), m_tail(tail)
    {}

    // -1 once the stream has ended.
    int descriptor() const { return m_readEnd.get(); }

    // Copies one piece that can be read without waiting: how many bytes, nothing when there was
    // none or the stream has ended.
    std::optional<std::size_t> copyAvailable()
    {
        pollfd readable{m_readEnd.get(), POLLIN, 0};
        if (m_readEnd.get() < 0 || poll(&readable, 1, 0) <= 0)
            return std::nullopt;
        std::array<char, 4096> buffer{};
        const ssize_t count = read(m_readEnd.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            return 0;
        if (count <= 0) {
            m_readEnd.reset();
            return std::nullopt;
        }
        const std::string_view bytes(buffer.data(), static_cast<std::size_t>(count));
        m_tail.append(bytes);
        // A standard error that nobody reads any more still leaves the tail to fill.
        if (m_copying)
            m_copying = writeAll(STDERR_FILENO, bytes);
        return bytes.size();
    }

    // Copies what the child wrote before it ended, which is in the pipe now. A process it left
    // behind may hold the pipe open and write on, so the copy ends there rather than at the end
    // of the stream.
    void drain()
    {
        if (m_readEnd.get() < 0)
            return;
        const std::size_t capacity = pipeCapacity(m_readEnd.get());
        for (std::size_t drained = 0; drained < capacity;) {
            const std::optional<std::size_t> copied = copyAvailable();
            if (!copied)
                break;
            drained += *copied;
        }
    }

private:
    FileDescriptor m_readEnd;
    LineTail& m_tail;
    bool m_copying = true;
};

struct StartedChild
{
    pid_t pid = 0;
    FileDescriptor errorOutput;
    // The system's reason when it could not be started; empty when it was.
    std::string problem;
};

// Starts the child with its standard error into a pipe, the signal mask `childMask` and, unless
// `brokenPipesIgnored`, the default action for SIGPIPE, as it would get them through exec.
StartedChild startChild(const std::string& program, std::span<const std::string> argv,
                        const sigset_t& childMask, bool brokenPipesIgnored)
{
    std::array<int, 2> pipeEnds{};
    if (pipe2(pipeEnds.data(), O_CLOEXEC) != 0)
        return {0, FileDescriptor(), std::strerror(errno)};
    FileDescriptor readEnd(pipeEnds[0]);
    const FileDescriptor writeEnd(pipeEnds[1]);

    SpawnSettings settings;
    short flags = POSIX_SPAWN_SETSIGMASK;
    posix_spawnattr_setsigmask(&settings.attributes, &childMask);
    if (!brokenPipesIgnored) {
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&settings.attributes, &defaults);
        flags |= POSIX_SPAWN_SETSIGDEF;
    }
    posix_spawnattr_setflags(&settings.attributes, flags);
    posix_spawn_file_actions_adddup2(&settings.fileActions, writeEnd.get(), STDERR_FILENO);

    std::vector<char*> list = cArgumentList(argv);
    pid_t child = 0;
    if (const int error = posix_spawn(&child, program.c_str(), &settings.fileActions,
                                      &settings.attributes, list.data(), environ))
        return {0, FileDescriptor(), std::strerror(error)};
    return {child, std::move(readEnd), {}};
}

// Waits for the child to end, copying its standard error as it comes and passing on the signals
// that `signals` (a signalfd) takes; kills it when it outlasts the grace after a termination or
// hang-up.
ChildEnd watchChild(pid_t child, int signals, ErrorCopy& errors)
{
    ChildEnd end{true, {}};
    std::optional<Clock::time_point> killAt;
    bool killed = false;
    for (;;) {
        std::array<pollfd, 2> waited{pollfd{signals, POLLIN, 0},
                                     pollfd{errors.descriptor(), POLLIN, 0}};
        const int ready =
            poll(waited.data(), waited.size(), killAt ? millisecondsUntil(*killAt) : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            // Nothing left to wait with: wait for the child alone.
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            recordEnd(end, status);
            return end;
        }
        if (killAt && Clock::now() >= *killAt) {
            kill(child, SIGKILL);
            killAt.reset();
            killed = true;
        }
        if (waited[1].revents != 0)
            errors.copyAvailable();
        if (waited[0].revents == 0)
            continue;
        signalfd_siginfo received{};
        if (read(signals, &received, sizeof received) != sizeof received)
            continue;
        const int signal = static_cast<int>(received.ssi_signo);
        if (signal == SIGCHLD) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) != child)
                continue;
            recordEnd(end, status);
            return end;
        }
        kill(child, signal);
        end.stopForwarded = true;
        // An interrupt is the user's, who can send another; a termination or hang-up comes when
        // the session ends, and an emulator that ignores it would outlive the session.
        if (signal != SIGINT && !killAt && !killed)
            killAt = Clock::now() + stopGrace;
    }
}

} // namespace

std::vector<char*> environmentWithoutDisplay()
{
    std::vector<char*> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const bool display = std::ranges::any_of(displayVariables, [text](std::string_view name) {
            return text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=';
        });
        if (!display)
            entries.push_back(*entry);
    }
    entries.push_back(nullptr);
    return entries;
}

std::optional<std::string> captureStandardOutput(const std::string& program,
                                                 std::span<const std::string> arguments,
                                                 std::chrono::milliseconds timeLimit)
{
    const Clock::time_point deadline = Clock::now() + timeLimit;
    std::optional<Probe> probe = startProbe(program, arguments);
    if (!probe)
        return std::nullopt;
    std::string output;
    if (readProbe(*probe, deadline, output))
        return output;
    kill(-probe->pid, SIGKILL);
    // Reaped already when it had ended; then this finds no child and returns.
    reap(probe->pid);
    return std::nullopt;
}

ChildEnd runChild(const std::string& program, std::span<const std::string> argv,
                  LineTail& errorTail)
{
    // The signals are taken through a descriptor rather than by handlers, so that one poll
    // waits for the child's output, its end and the signals to pass on.
    sigset_t taken;
    sigemptyset(&taken);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGCHLD})
        sigaddset(&taken, signal);
    const SignalMaskGuard mask(taken);
    const FileDescriptor signals(signalfd(-1, &taken, SFD_CLOEXEC));
    if (signals.get() < 0)
        return {false, std::strerror(errno)};
    // A standard error that nobody reads any more must not kill this process while it copies.
    const SignalIgnoredGuard brokenPipes(SIGPIPE);

    StartedChild started = startChild(program, argv, mask.original(), brokenPipes.wasIgnored());
    if (!started.problem.empty())
        return {false, started.problem};
    ErrorCopy errors(std::move(started.errorOutput), errorTail);
    const ChildEnd end = watchChild(started.pid, signals.get(), errors);
    errors.drain();
    errorTail.finish();
    return end;
}

} // namespace zendrix::adapter
