// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Ending a started program with everything in its process group: the one way both programs do
// it, the front-end's requests and zendrix-mame's emulator and its calls alike. A termination
// (or the signal the caller names) goes to the group at once, SIGKILL to whatever of it is still
// there once the grace has run out, and the program is reaped once its group is gone. Until it
// is reaped its id names its group, so that no signal reaches a group that has gone and whose
// id is another's. A GroupStop never waits but in finish(): a caller with a loop of its own,
// such as a window's, calls step() when the program's end descriptor is readable or nextStep()
// has come.

#include "process/posix_parts.h"
#include "process/spawn.h"

#include <chrono>
#include <optional>

#include <signal.h>
#include <sys/types.h>

namespace zendrix::process {

// What becomes of the rest of the group once the program itself has ended.
enum class Leftovers
{
    // Given what is left of the grace, then killed, and looked for in /proc until none is
    // running; those that are this process's children (as a subreaper's are) are reaped.
    Awaited,
    // Killed at once and not looked for: the system reaps them. No file is read, as a window's
    // thread needs.
    Killed,
};

// How long a killed group may take to go before what is left of it is left to the system: far
// longer than a killed process takes, however busy the machine; one that takes longer is stuck
// in the system.
inline constexpr std::chrono::milliseconds killedGroupLimit{2000};

// The processes of a process group, as /proc has them now.
struct GroupState
{
    // Those that have not ended.
    int running = 0;
    // The processor time they have used, in nanoseconds where the system counts them so, else
    // in clock ticks: only whether it changes counts. Counted in nanoseconds, a process that
    // waits on a slow disk shows its work, which is well below a tick a read.
    unsigned long long work = 0;
};

GroupState groupState(pid_t group);

class GroupStop
{
public:
    // Starts ending `child`, which must outlive this: `signal` to its group now, or with no
    // grace SIGKILL at once. A child that leads no group is ended alone; one that has gone
    // already (reaped or released) is done at once.
    GroupStop(Child& child, std::chrono::milliseconds grace, Leftovers leftovers,
              int signal = SIGTERM);
    GroupStop(const GroupStop&) = delete;
    GroupStop& operator=(const GroupStop&) = delete;

    // Does what is due, without waiting: the kill once the grace has run out, the reap once the
    // group is gone. How the program ended once it is reaped; nothing until then.
    std::optional<End> step();
    // When step() is due next at the latest, besides when the program's end descriptor becomes
    // readable (it stays readable once the program has ended: watch it only until then);
    // Clock::time_point::max() once it is done.
    Clock::time_point nextStep() const;
    // Steps until the program is reaped, waiting in between, and says how it ended. The program
    // itself is waited for however long a killed process takes; what is left of its group at
    // most killedGroupLimit after the kill.
    End finish();
    // Whether the program has been reaped.
    bool done() const { return m_end.has_value(); }
    // Whether SIGKILL has been sent.
    bool killed() const { return m_killed; }

private:
    void kill();
    bool groupGone() const;

    Child& m_child;
    const pid_t m_group;
    const Leftovers m_leftovers;
    const Clock::time_point m_killAt;
    bool m_killed = false;
    Clock::time_point m_killedAt;
    std::optional<End> m_end;
};

} // namespace zendrix::process
