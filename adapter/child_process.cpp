// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/child_process.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zendrix::adapter {

namespace {

// posix_spawn takes a null-terminated array of mutable C strings.
std::vector<char*> cArgumentList(std::span<const std::string> arguments)
{
    std::vector<char*> list;
    list.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        list.push_back(const_cast<char*>(argument.c_str()));
    list.push_back(nullptr);
    return list;
}

class FileDescriptor
{
public:
    explicit FileDescriptor(int descriptor = -1) : m_descriptor(descriptor) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return m_descriptor; }
    void reset()
    {
        if (m_descriptor >= 0)
            close(m_descriptor);
        m_descriptor = -1;
    }

private:
    int m_descriptor;
};

// Spawn attributes and file actions, destroyed however the spawn ends.
class SpawnSettings
{
public:
    SpawnSettings()
    {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&fileActions);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
    ~SpawnSettings()
    {
        posix_spawn_file_actions_destroy(&fileActions);
        posix_spawnattr_destroy(&attributes);
    }

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t fileActions;
};

// Blocks signals for as long as it lives, then restores the mask it found.
class SignalMaskGuard
{
public:
    explicit SignalMaskGuard(const sigset_t& blocked)
    {
        sigprocmask(SIG_BLOCK, &blocked, &m_original);
    }
    SignalMaskGuard(const SignalMaskGuard&) = delete;
    SignalMaskGuard& operator=(const SignalMaskGuard&) = delete;
    ~SignalMaskGuard() { sigprocmask(SIG_SETMASK, &m_original, nullptr); }

    const sigset_t& original() const { return m_original; }

private:
    sigset_t m_original;
};

// Ignores a signal for as long as it lives, then restores what it found.
class SignalIgnoredGuard
{
public:
    explicit SignalIgnoredGuard(int signal) : m_signal(signal)
    {
        struct sigaction ignore
        {
        };
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(m_signal, &ignore, &m_original);
    }
    SignalIgnoredGuard(const SignalIgnoredGuard&) = delete;
    SignalIgnoredGuard& operator=(const SignalIgnoredGuard&) = delete;
    ~SignalIgnoredGuard() { sigaction(m_signal, &m_original, nullptr); }

    bool wasIgnored() const { return m_original.sa_handler == SIG_IGN; }

private:
    int m_signal;
    struct sigaction m_original
    {
    };
};

// False once the descriptor takes no more, for instance a pipe whose reader has gone.
bool writeAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

using Clock = std::chrono::steady_clock;

// Waits for the child until the deadline; false when it is still running then.
bool reapBefore(pid_t child, Clock::time_point deadline)
{
    for (;;) {
        int status = 0;
        const pid_t reaped = waitpid(child, &status, WNOHANG);
        if (reaped == child || (reaped < 0 && errno != EINTR))
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

std::optional<std::string> captureStandardOutput(const std::string& program,
                                                 std::span<const std::string> arguments,
                                                 std::chrono::milliseconds timeLimit)
{
    std::array<int, 2> pipeEnds{};
    if (pipe2(pipeEnds.data(), O_CLOEXEC) != 0)
        return std::nullopt;
    FileDescriptor readEnd(pipeEnds[0]);
    FileDescriptor writeEnd(pipeEnds[1]);

    SpawnSettings settings;
    // A group of its own, so that a hung child is killed together with anything it started.
    posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&settings.attributes, 0);
    posix_spawn_file_actions_addopen(&settings.fileActions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&settings.fileActions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&settings.fileActions, STDERR_FILENO, "/dev/null", O_WRONLY,
                                     0);

    std::vector<char*> argv = cArgumentList(arguments);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), &settings.fileActions, &settings.attributes,
                    argv.data(), environ) != 0)
        return std::nullopt;
    writeEnd.reset();

    const Clock::time_point deadline = Clock::now() + timeLimit;
    std::string output;
    bool endOfOutput = false;
    while (!endOfOutput) {
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (remaining.count() <= 0)
            break;
        pollfd readable{readEnd.get(), POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(remaining.count()));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        std::array<char, 4096> buffer{};
        const ssize_t count = read(readEnd.get(), buffer.data(), buffer.size());
        if (count > 0)
            output.append(buffer.data(), static_cast<std::size_t>(count));
        else if (count == 0 || errno != EINTR)
            endOfOutput = true;
    }

    if (endOfOutput && reapBefore(child, deadline))
        return output;
    kill(-child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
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
    FileDescriptor signals(signalfd(-1, &taken, SFD_CLOEXEC));
    if (signals.get() < 0)
        return {false, std::strerror(errno)};

    std::array<int, 2> pipeEnds{};
    if (pipe2(pipeEnds.data(), O_CLOEXEC) != 0)
        return {false, std::strerror(errno)};
    FileDescriptor readEnd(pipeEnds[0]);
    FileDescriptor writeEnd(pipeEnds[1]);

    // A standard error that nobody reads any more must not kill this process while it copies;
    // the child gets the disposition this process had, as it would through exec.
    const SignalIgnoredGuard brokenPipes(SIGPIPE);

    SpawnSettings settings;
    short flags = POSIX_SPAWN_SETSIGMASK;
    posix_spawnattr_setsigmask(&settings.attributes, &mask.original());
    if (!brokenPipes.wasIgnored()) {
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
        return {false, std::strerror(error)};
    writeEnd.reset();

    ChildEnd end{true, {}};
    bool ended = false;
    bool copying = true;
    // Copies one piece that can be read without waiting: how many bytes, nothing when there was
    // none or the stream has ended.
    const auto copyAvailable = [&]() -> std::optional<std::size_t> {
        pollfd readable{readEnd.get(), POLLIN, 0};
        if (readEnd.get() < 0 || poll(&readable, 1, 0) <= 0)
            return std::nullopt;
        std::array<char, 4096> buffer{};
        const ssize_t count = read(readEnd.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            return 0;
        if (count <= 0) {
            readEnd.reset();
            return std::nullopt;
        }
        const std::string_view bytes(buffer.data(), static_cast<std::size_t>(count));
        errorTail.append(bytes);
        if (copying)
            copying = writeAll(STDERR_FILENO, bytes);
        return bytes.size();
    };

    while (!ended) {
        std::array<pollfd, 2> waited{pollfd{signals.get(), POLLIN, 0},
                                     pollfd{readEnd.get(), POLLIN, 0}};
        if (poll(waited.data(), waited.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            // Nothing left to wait with: wait for the child alone.
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            end.exited = WIFEXITED(status);
            end.code = end.exited ? WEXITSTATUS(status) : WTERMSIG(status);
            break;
        }
        if (waited[1].revents != 0)
            copyAvailable();
        if (waited[0].revents == 0)
            continue;
        signalfd_siginfo received{};
        if (read(signals.get(), &received, sizeof received) != sizeof received)
            continue;
        const int signal = static_cast<int>(received.ssi_signo);
        if (signal != SIGCHLD) {
            kill(child, signal);
            end.stopForwarded = true;
            continue;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) != child)
            continue;
        ended = true;
        end.exited = WIFEXITED(status);
        end.code = end.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    }
    // What the child wrote before it ended is in the pipe now, at most the pipe's capacity; a
    // process it left behind may hold the pipe open and write on, so the copy ends there rather
    // than at the end of the stream.
    const std::size_t capacity =
        readEnd.get() < 0
            ? 0
            : static_cast<std::size_t>(std::max(0, fcntl(readEnd.get(), F_GETPIPE_SZ)));
    for (std::size_t drained = 0; drained < capacity;) {
        const std::optional<std::size_t> copied = copyAvailable();
        if (!copied)
            break;
        drained += *copied;
    }
    errorTail.finish();
    return end;
}

} // namespace zendrix::adapter
