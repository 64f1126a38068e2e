// SPDX-License-Identifier: GPL-3.0-or-later
#include "process/group_stop.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

namespace zendrix::process {

namespace {

// How often the group is looked at where nothing wakes the caller: while what is left of it
// once the program has ended goes, and where the system gives no descriptor of the program's
// end.
constexpr std::chrono::milliseconds lookInterval{10};

} // namespace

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

GroupStop::GroupStop(Child& child, std::chrono::milliseconds grace, Leftovers leftovers, int signal)
    : m_child(child), m_group(child.id()), m_leftovers(leftovers),
      m_killAt(Clock::now() + std::max(grace, std::chrono::milliseconds(0)))
{
    if (m_group == 0) {
        m_end = End{};
        return;
    }
    if (grace > std::chrono::milliseconds(0))
        m_child.signal(signal);
    else
        kill();
}

void GroupStop::kill()
{
    m_child.signal(SIGKILL);
    m_killed = true;
    m_killedAt = Clock::now();
}

bool GroupStop::groupGone() const
{
    // The program is not reaped yet, so the group's id is still its own.
    return groupState(m_group).running == 0;
}

std::optional<End> GroupStop::step()
{
    if (m_end)
        return m_end;
    const bool ended = m_child.peekEnd().has_value();
    if (!m_killed && Clock::now() >= m_killAt)
        kill();
    if (!ended)
        return std::nullopt;
    const bool awaited = m_leftovers == Leftovers::Awaited && m_child.leadsGroup();
    if (!awaited) {
        if (!m_killed)
            kill();
    } else if (!groupGone() && (!m_killed || Clock::now() < m_killedAt + killedGroupLimit)) {
        return std::nullopt;
    }
    m_end = m_child.wait(); // it has ended: this does not wait
    if (awaited) {
        // A subreaper's leftovers are its children, ended and waiting to be reaped.
        int status = 0;
        while (waitpid(-m_group, &status, WNOHANG) > 0) {
        }
    }
    return m_end;
}

Clock::time_point GroupStop::nextStep() const
{
    if (m_end)
        return Clock::time_point::max();
    Clock::time_point due = m_killed ? Clock::time_point::max() : m_killAt;
    const bool looking = m_child.endDescriptor() < 0 ||
                         (m_leftovers == Leftovers::Awaited && m_child.peekEnd().has_value());
    if (looking)
        due = std::min(due, Clock::now() + lookInterval);
    return due;
}

End GroupStop::finish()
{
    for (;;) {
        if (const std::optional<End> end = step())
            return *end;
        // Its end descriptor stays readable once it has ended: watched only until then.
        pollfd ended{m_child.peekEnd() ? -1 : m_child.endDescriptor(), POLLIN, 0};
        poll(&ended, 1, millisecondsUntil(nextStep()));
    }
}

} // namespace zendrix::process
