// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/emulator_call.h"

#include "adapter/posix_parts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>

extern char** environ;

namespace zendrix::adapter {

namespace {

// How often a silent call is looked at, within the silence limit: whether it used processor
// time, whether it has ended where the system gives no descriptor for that.
std::chrono::milliseconds lookInterval(std::chrono::milliseconds silenceLimit)
{
    return std::clamp(silenceLimit / 5, std::chrono::milliseconds(10),
                      std::chrono::milliseconds(5000));
}

// The processor time that the processes of `group` have used, in clock ticks: the emulator, or a
// script that runs it, and whatever they started.
unsigned long long groupTicks(pid_t group)
{
    unsigned long long ticks = 0;
    std::error_code error;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // The name in parentheses may hold anything; after it come the state, the parent, the
        // group, eight more fields, then the user and the system time.
        const std::size_t at = line.rfind(')');
        if (at == std::string::npos)
            continue;
        std::istringstream fields(line.substr(at + 1));
        std::string state;
        long long parent = 0;
        long long processGroup = 0;
        fields >> state >> parent >> processGroup;
        if (!fields || processGroup != group)
            continue;
        std::string skipped;
        for (int field = 0; field < 8; ++field)
            fields >> skipped;
        unsigned long long user = 0;
        unsigned long long system = 0;
        if (fields >> user >> system)
            ticks += user + system;
    }
    return ticks;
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
    const std::chrono::milliseconds looks = lookInterval(silenceLimit);
    Clock::time_point lastSign = Clock::now();
    Clock::time_point lastLook = lastSign;
    unsigned long long ticks = groupTicks(call.pid);
    for (;;) {
        std::vector<pollfd> waited{{call.output.get(), POLLIN, 0},
                                   {call.error.get(), POLLIN, 0},
                                   {call.ended.get(), POLLIN, 0}};
        for (const CallWatch& watch : watches)
            waited.push_back({watch.descriptor, POLLIN, 0});
        const int timeout =
            std::min(millisecondsUntil(lastSign + silenceLimit), int(looks.count()));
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
        // Silent only when its processor time, looked at now, is still what it was at the
        // last sign of life.
        const bool silentSoFar = Clock::now() - lastSign >= silenceLimit;
        if (silentSoFar || Clock::now() - lastLook >= looks) {
            lastLook = Clock::now();
            const unsigned long long now = groupTicks(call.pid);
            if (now != ticks) {
                ticks = now;
                lastSign = lastLook;
            } else if (silentSoFar) {
                end.kind = CallEnd::Kind::Silent;
                break;
            }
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
