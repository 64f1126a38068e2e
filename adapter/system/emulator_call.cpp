// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/system/emulator_call.h"

#include "process/posix_parts.h"
#include "process/spawn.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <poll.h>
#include <signal.h>

namespace zendrix::adapter {

namespace {

using process::Clock;
using process::millisecondsUntil;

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

// Hands on one piece that can be read now, or, `untilEmpty`, all there is; false once the
// stream has ended.
bool receive(process::FileDescriptor& stream, CallStream kind, const CallReceiver& received,
             bool untilEmpty)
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
    process::Program emulator{program, {argv.begin(), argv.end()}};
    emulator.output = process::Stream::Pipe;
    emulator.error = process::Stream::Pipe;
    process::Started started = process::spawn(emulator);
    if (started.error != 0)
        return {CallEnd::Kind::NotStarted, 0, std::strerror(started.error)};
    process::Child& call = started.child;

    CallEnd end;
    bool ended = false;
    const std::chrono::milliseconds looks = lookInterval(silenceLimit);
    Clock::time_point lastSign = Clock::now();
    Clock::time_point lastLook = lastSign;
    unsigned long long ticks = groupTicks(call.id());
    for (;;) {
        std::vector<pollfd> waited{{call.output.get(), POLLIN, 0},
                                   {call.error.get(), POLLIN, 0},
                                   {call.endDescriptor(), POLLIN, 0}};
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
        if (const std::optional<process::End> finished = call.peekEnd()) {
            ended = true;
            end.kind = finished->exited ? CallEnd::Kind::Exited : CallEnd::Kind::Killed;
            end.code = finished->code;
            break;
        }
        // Silent only when its processor time, looked at now, is still what it was at the
        // last sign of life.
        const bool silentSoFar = Clock::now() - lastSign >= silenceLimit;
        if (silentSoFar || Clock::now() - lastLook >= looks) {
            lastLook = Clock::now();
            const unsigned long long now = groupTicks(call.id());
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
    call.signal(SIGKILL);
    if (ended || end.kind == CallEnd::Kind::Silent) {
        if (call.output.get() >= 0)
            receive(call.output, CallStream::Output, received, true);
        if (call.error.get() >= 0)
            receive(call.error, CallStream::Error, received, true);
    }
    call.wait();
    return end;
}

} // namespace zendrix::adapter
