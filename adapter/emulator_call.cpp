// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/emulator_call.h"

#include "adapter/posix_parts.h"

#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>

extern char** environ;

namespace zendrix::adapter {

namespace {

// How often a silent call is looked at: whether it used processor time, whether it has ended
// where the system gives no descriptor for that.
constexpr std::chrono::milliseconds lookInterval{100};

// The processor time the process has used, in clock ticks; nothing once it is gone.
std::optional<unsigned long long> processorTicks(pid_t process)
{
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::nullopt;
    // The name in parentheses may hold anything; the fields after it are numbers and a letter:
    // state, then ten more, then the user and the system time.
    std::size_t at = line.rfind(')');
    if (at == std::string::npos)
        return std::nullopt;
    unsigned long long user = 0;
    unsigned long long system = 0;
    char state = 0;
    long long skipped[10] = {};
    const int read = std::sscanf(
        line.c_str() + at + 1, " %c %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %llu %llu",
        &state, &skipped[0], &skipped[1], &skipped[2], &skipped[3], &skipped[4], &skipped[5],
        &skipped[6], &skipped[7], &skipped[8], &skipped[9], &user, &system);
    if (read != 13)
        return std::nullopt;
    return user + system;
}

struct Started
{
    pid_t pid = 0;
    FileDescriptor output;
    FileDescriptor error;
    // Readable once it has ended; -1 where the system cannot give one.
    FileDescriptor ended;
    std::string problem;
};

Started start(const std::string& program, std::span<const std::string> argv)
{
    Started started;
    std::array<int, 2> outputEnds{};
    std::array<int, 2> errorEnds{};
    if (pipe2(outputEnds.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        started.problem = std::strerror(errno);
        return started;
    }
    started.output = FileDescriptor(outputEnds[0]);
    const FileDescriptor outputWriter(outputEnds[1]);
    if (pipe2(errorEnds.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        started.problem = std::strerror(errno);
        return started;
    }
    started.error = FileDescriptor(errorEnds[0]);
    const FileDescriptor errorWriter(errorEnds[1]);

    SpawnSettings settings;
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&settings.attributes, &none);
    posix_spawnattr_setsigdefault(&settings.attributes, &defaults);
    posix_spawnattr_setpgroup(&settings.attributes, 0);
    posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                       POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addopen(&settings.fileActions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The write ends are blocking for the emulator, whatever this side's read ends are.
    fcntl(outputWriter.get(), F_SETFL, 0);
    fcntl(errorWriter.get(), F_SETFL, 0);
    posix_spawn_file_actions_adddup2(&settings.fileActions, outputWriter.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&settings.fileActions, errorWriter.get(), STDERR_FILENO);
    std::vector<char*> list = cArgumentList(argv);
    if (const int error = posix_spawn(&started.pid, program.c_str(), &settings.fileActions,
                                      &settings.attributes, list.data(), environ)) {
        started.problem = std::strerror(error);
        started.pid = 0;
        return started;
    }
    // Through syscall(): Debian 12's <sys/pidfd.h> declares pidfd_open() without C linkage.
    started.ended = FileDescriptor(static_cast<int>(syscall(SYS_pidfd_open, started.pid, 0)));
    return started;
}

// Hands on one piece that can be read now, or, `untilEmpty`, all there is; false once the
// stream has ended.
bool receive(FileDescriptor& stream, CallStream kind, const CallReceiver& received, bool untilEmpty)
{
    std::array<char, 65536> buffer{};
    do {
        const ssize_t count = read(stream.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (count <= 0) {
            stream.reset();
            return false;
        }
        received(kind, std::string_view(buffer.data(), static_cast<std::size_t>(count)));
    } while (untilEmpty);
    return true;
}

} // namespace

CallEnd callEmulator(const std::string& program, std::span<const std::string> argv,
                     std::chrono::milliseconds silenceLimit, const CallReceiver& received,
                     std::span<const CallWatch> watches)
{
    Started call = start(program, argv);
    if (call.pid == 0)
        return {CallEnd::Kind::NotStarted, 0, call.problem};

    CallEnd end;
    bool ended = false;
    Clock::time_point lastSign = Clock::now();
    Clock::time_point lastLook = lastSign;
    std::optional<unsigned long long> ticks = processorTicks(call.pid);
    for (;;) {
        std::vector<pollfd> waited{{call.output.get(), POLLIN, 0},
                                   {call.error.get(), POLLIN, 0},
                                   {call.ended.get(), POLLIN, 0}};
        for (const CallWatch& watch : watches)
            waited.push_back({watch.descriptor, POLLIN, 0});
        const int timeout =
            std::min(millisecondsUntil(lastSign + silenceLimit), int(lookInterval.count()));
        if (poll(waited.data(), waited.size(), timeout) < 0 && errno != EINTR) {
            end = {CallEnd::Kind::Stopped, 0, std::strerror(errno)};
            break;
        }
        if (waited[0].revents != 0 && call.output.get() >= 0) {
            receive(call.output, CallStream::Output, received, false);
            lastSign = Clock::now();
        }
        if (waited[1].revents != 0 && call.error.get() >= 0) {
            receive(call.error, CallStream::Error, received, false);
            lastSign = Clock::now();
        }
        bool stopped = false;
        for (std::size_t index = 0; index < watches.size(); ++index)
            if (waited[3 + index].revents != 0 && !watches[index].readable())
                stopped = true;
        if (stopped) {
            end.kind = CallEnd::Kind::Stopped;
            break;
        }
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(call.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == call.pid) {
            ended = true;
            end.kind = info.si_code == CLD_EXITED ? CallEnd::Kind::Exited : CallEnd::Kind::Killed;
            end.code = info.si_status;
            break;
        }
        if (Clock::now() - lastLook >= lookInterval) {
            lastLook = Clock::now();
            const std::optional<unsigned long long> now = processorTicks(call.pid);
            if (now != ticks) {
                ticks = now;
                lastSign = lastLook;
            }
        }
        if (Clock::now() - lastSign >= silenceLimit) {
            end.kind = CallEnd::Kind::Silent;
            break;
        }
    }
    // The emulator is not reaped yet, so its id still names its group: nothing it started is
    // left running, and whatever of its output is in the pipes is all there will be.
    kill(-call.pid, SIGKILL);
    if (ended || end.kind == CallEnd::Kind::Silent) {
        if (call.output.get() >= 0)
            receive(call.output, CallStream::Output, received, true);
        if (call.error.get() >= 0)
            receive(call.error, CallStream::Error, received, true);
    }
    reap(call.pid);
    return end;
}

} // namespace zendrix::adapter
