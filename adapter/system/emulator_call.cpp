// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/system/emulator_call.h"

#include "process/group_stop.h"
#include "process/posix_parts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <poll.h>
#include <signal.h>

namespace zendrix::adapter {

namespace {

using process::Clock;
using process::groupState;
using process::millisecondsUntil;

// How often a silent call is looked at, within the silence limit: whether it used processor
// time, whether it has ended where the system gives no descriptor for that.
std::chrono::milliseconds lookInterval(std::chrono::milliseconds silenceLimit)
{
    return std::clamp(silenceLimit / 5, std::chrono::milliseconds(10),
                      std::chrono::milliseconds(5000));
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
        // Nothing it started is left running, and whatever is in the pipes is all there will be.
        endGroup();
        receive(m_child, received, true);
        m_end =
            CallEnd{ended->exited ? CallEnd::Kind::Exited : CallEnd::Kind::Killed, ended->code, {}};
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
            endGroup();
            receive(m_child, received, true);
            m_end = CallEnd{CallEnd::Kind::Silent, 0, {}};
            return m_end;
        }
    }
    return std::nullopt;
}

void EmulatorCall::endGroup()
{
    process::GroupStop(m_child, std::chrono::milliseconds(0), process::Leftovers::Awaited).finish();
}

void EmulatorCall::stop(std::span<EmulatorCall* const> calls, std::chrono::milliseconds grace)
{
    // Each group is sent its termination at once, and its kill once the grace has run out.
    std::vector<std::pair<EmulatorCall*, std::unique_ptr<process::GroupStop>>> stops;
    for (EmulatorCall* call : calls)
        if (call->running())
            stops.emplace_back(call, std::make_unique<process::GroupStop>(
                                         call->m_child, grace, process::Leftovers::Awaited));
    while (!stops.empty()) {
        std::vector<pollfd> waited;
        Clock::time_point due = Clock::time_point::max();
        std::erase_if(stops, [&](auto& stop) {
            if (stop.second->step()) {
                stop.first->m_end = CallEnd{CallEnd::Kind::Stopped, 0, {}};
                return true;
            }
            // Its end descriptor stays readable once it has ended: watched only until then.
            const process::Child& child = stop.first->m_child;
            waited.push_back({child.peekEnd() ? -1 : child.endDescriptor(), POLLIN, 0});
            due = std::min(due, stop.second->nextStep());
            return false;
        });
        if (!stops.empty())
            poll(waited.data(), waited.size(), millisecondsUntil(due));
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
