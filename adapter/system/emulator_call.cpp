// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/system/emulator_call.h"

#include "process/posix_parts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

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

// The processes of one group, as /proc has them now.
struct GroupState
{
    // Those that have not ended.
    int running = 0;
    // The processor time they have used, in nanoseconds where the system counts them so, else
    // in clock ticks: only whether it changes counts. Counted in nanoseconds, a process that
    // waits on a slow disk shows its work, which is well below a tick a read.
    unsigned long long work = 0;
};

GroupState groupState(pid_t group)
{
    GroupState state;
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
        std::string status;
        long long parent = 0;
        long long processGroup = 0;
        fields >> status >> parent >> processGroup;
        if (!fields || processGroup != group)
            continue;
        if (status != "Z" && status != "X")
            ++state.running;
        std::ifstream scheduled(entry.path() / "schedstat");
        unsigned long long nanoseconds = 0;
        if (scheduled >> nanoseconds) {
            state.work += nanoseconds;
            continue;
        }
        std::string skipped;
        for (int field = 0; field < 8; ++field)
            fields >> skipped;
        unsigned long long user = 0;
        unsigned long long system = 0;
        if (fields >> user >> system)
            state.work += user + system;
    }
    return state;
}

// Reads one piece that can be read now into `bytes`; false once the stream has ended or can be
// read no more now.
bool readPiece(process::FileDescriptor& stream, std::string& bytes)
{
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t count = read(stream.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        if (count <= 0) {
            stream.reset();
            return false;
        }
        bytes.assign(buffer.data(), static_cast<std::size_t>(count));
        return true;
    }
}

// Hands on all of standard error that can be read now.
bool drainErrors(process::FileDescriptor& error, const CallReceiver& received)
{
    bool any = false;
    std::string bytes;
    while (error.get() >= 0 && readPiece(error, bytes)) {
        received(CallStream::Error, bytes);
        any = true;
    }
    return any;
}

// Hands on one piece of standard output, or, `untilEmpty`, all there is, each after whatever
// standard error holds by then; whether anything came.
bool receive(process::Child& call, const CallReceiver& received, bool untilEmpty)
{
    bool any = false;
    std::string bytes;
    do {
        const bool output = call.output.get() >= 0 && readPiece(call.output, bytes);
        any = drainErrors(call.error, received) || any;
        if (!output)
            break;
        received(CallStream::Output, bytes);
        any = true;
    } while (untilEmpty);
    return any;
}

// Far longer than a killed process takes to go, however busy the machine: one that takes longer
// is stuck in the system, and is left to it.
constexpr std::chrono::milliseconds killedGroupLimit{2000};

// A group sent SIGKILL is gone once each of its processes has been scheduled to die: looked at
// until then, for at most `limit`, so that nothing a call started outlives the audit.
void awaitGroupEnd(pid_t group, std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    while (groupState(group).running != 0 && Clock::now() < deadline)
        poll(nullptr, 0, 10);
}

} // namespace

EmulatorCall::EmulatorCall(const std::string& program, std::span<const std::string> argv,
                           std::chrono::milliseconds silenceLimit)
    : m_silenceLimit(silenceLimit), m_looks(lookInterval(silenceLimit)), m_lastSign(Clock::now()),
      m_lastLook(m_lastSign)
{
    process::Program emulator{program, {argv.begin(), argv.end()}};
    emulator.output = process::Stream::Pipe;
    emulator.error = process::Stream::Pipe;
    process::Started started = process::spawn(emulator);
    if (started.error != 0) {
        m_end = CallEnd{CallEnd::Kind::NotStarted, 0, std::strerror(started.error)};
        return;
    }
    m_child = std::move(started.child);
    m_work = groupState(m_child.id()).work;
}

EmulatorCall::~EmulatorCall()
{
    // process::Child kills the group and reaps what it still holds.
}

void EmulatorCall::addWaited(std::vector<pollfd>& waited) const
{
    const bool runs = running();
    waited.push_back({runs ? m_child.output.get() : -1, POLLIN, 0});
    waited.push_back({runs ? m_child.error.get() : -1, POLLIN, 0});
    waited.push_back({runs ? m_child.endDescriptor() : -1, POLLIN, 0});
}

process::Clock::time_point EmulatorCall::nextLook() const
{
    return std::min(m_lastLook + m_looks, m_lastSign + m_silenceLimit);
}

std::optional<CallEnd> EmulatorCall::serve(std::span<const pollfd> waited,
                                           const CallReceiver& received)
{
    if (!running())
        return std::nullopt;
    if ((waited[0].revents != 0 || waited[1].revents != 0) && receive(m_child, received, false))
        m_lastSign = Clock::now();
    if (const std::optional<process::End> ended = m_child.peekEnd()) {
        // Its id still names its group while it is not reaped: nothing it started is left
        // running, and whatever is in the pipes is all there will be.
        m_child.signal(SIGKILL);
        awaitGroupEnd(m_child.id(), killedGroupLimit);
        receive(m_child, received, true);
        finish({ended->exited ? CallEnd::Kind::Exited : CallEnd::Kind::Killed, ended->code, {}});
        return m_end;
    }
    // Silent only when its processor time, looked at now, is still what it was at the last
    // sign of life.
    const Clock::time_point now = Clock::now();
    const bool silentSoFar = now - m_lastSign >= m_silenceLimit;
    if (silentSoFar || now - m_lastLook >= m_looks) {
        m_lastLook = now;
        const unsigned long long work = groupState(m_child.id()).work;
        if (work != m_work) {
            m_work = work;
            m_lastSign = now;
        } else if (silentSoFar) {
            m_child.signal(SIGKILL);
            awaitGroupEnd(m_child.id(), killedGroupLimit);
            receive(m_child, received, true);
            finish({CallEnd::Kind::Silent, 0, {}});
            return m_end;
        }
    }
    return std::nullopt;
}

void EmulatorCall::finish(CallEnd end)
{
    m_end = std::move(end);
    m_child.wait();
}

void EmulatorCall::stop(std::span<EmulatorCall* const> calls, std::chrono::milliseconds grace)
{
    // Looked at this often while the groups end.
    constexpr std::chrono::milliseconds look(20);
    std::vector<EmulatorCall*> left;
    for (EmulatorCall* call : calls)
        if (call->running()) {
            call->m_child.signal(SIGTERM);
            left.push_back(call);
        }
    const auto ended = [](EmulatorCall* call) {
        return groupState(call->m_child.id()).running == 0;
    };
    const auto waitFor = [&](Clock::time_point deadline) {
        while (!left.empty()) {
            std::erase_if(left, [&](EmulatorCall* call) {
                if (!ended(call))
                    return false;
                call->finish({CallEnd::Kind::Stopped, 0, {}});
                return true;
            });
            if (left.empty() || Clock::now() >= deadline)
                return;
            poll(nullptr, 0, std::min(millisecondsUntil(deadline), int(look.count())));
        }
    };
    waitFor(Clock::now() + grace);
    for (EmulatorCall* call : left)
        call->m_child.signal(SIGKILL);
    // A killed process ends once it is scheduled; one stuck in the system is left to it.
    waitFor(Clock::now() + grace);
    for (EmulatorCall* call : left) {
        call->m_child.signal(SIGKILL);
        call->finish({CallEnd::Kind::Stopped, 0, {}});
    }
}

CallEnd callEmulator(const std::string& program, std::span<const std::string> argv,
                     std::chrono::milliseconds silenceLimit, const CallReceiver& received,
                     std::span<const CallWatch> watches, std::chrono::milliseconds stopGrace)
{
    EmulatorCall call(program, argv, silenceLimit);
    while (call.running()) {
        std::vector<pollfd> waited;
        call.addWaited(waited);
        for (const CallWatch& watch : watches)
            waited.push_back({watch.descriptor, POLLIN, 0});
        if (poll(waited.data(), waited.size(), millisecondsUntil(call.nextLook())) < 0 &&
            errno != EINTR) {
            EmulatorCall* const stopped[] = {&call};
            EmulatorCall::stop(stopped, stopGrace);
            return {CallEnd::Kind::Stopped, 0, std::strerror(errno)};
        }
        bool stopped = false;
        for (std::size_t index = 0; index < watches.size(); ++index)
            if (waited[EmulatorCall::waitedCount + index].revents != 0 &&
                !watches[index].readable())
                stopped = true;
        if (stopped) {
            EmulatorCall* const calls[] = {&call};
            EmulatorCall::stop(calls, stopGrace);
            return {CallEnd::Kind::Stopped, 0, {}};
        }
        if (std::optional<CallEnd> end =
                call.serve(std::span(waited).first(EmulatorCall::waitedCount), received))
            return *end;
    }
    return *call.end();
}

} // namespace zendrix::adapter
