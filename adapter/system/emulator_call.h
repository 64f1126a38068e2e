// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The emulator calls of the audit (audit_answer.h): each started in a process group of its
// own, its two output streams read as they come, ended with its group when it stops working or
// the caller says so, and reaped however it ends. Several may run side by side in one loop of
// the caller's (EmulatorCall), or one alone (callEmulator()).

#include "process/spawn.h"

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>

namespace zendrix::adapter {

enum class CallStream
{
    Output,
    Error,
};

// Takes what the emulator wrote, piece by piece, as it comes.
using CallReceiver = std::function<void(CallStream stream, std::string_view bytes)>;

// A descriptor watched while the call runs; `readable` is called whenever it can be read, and
// ends the call by returning false.
struct CallWatch
{
    int descriptor = -1;
    std::function<bool()> readable;
};

struct CallEnd
{
    enum class Kind
    {
        // It could not be started; `problem` is the system's reason.
        NotStarted,
        // It exited with status `code`.
        Exited,
        // A signal `code` killed it, not sent by the call.
        Killed,
        // Neither it nor what it started wrote anything or used processor time for the silence
        // limit, and it was ended.
        Silent,
        // A watch ended the call.
        Stopped,
    };
    Kind kind = Kind::Exited;
    int code = 0;
    std::string problem;
};

// One call: `program` with `argv` (argv[0] included) and this process's environment, its
// standard input /dev/null, in a new process group, with the default signal actions and no
// signal blocked, as a program started from a shell gets them. A call that writes nothing and
// whose group uses no processor time for `silenceLimit`, as a program that waits for something
// that never comes (a folder on a mount that hangs), is ended: a call that works on, however
// slowly, is never silent. Once the program has ended, what is left of its group is killed, so
// that nothing it started outlives it; its end is known once its output is drained. Going, it
// kills whatever of its group is left and reaps it.
class EmulatorCall
{
public:
    EmulatorCall(const std::string& program, std::span<const std::string> argv,
                 std::chrono::milliseconds silenceLimit);
    EmulatorCall(const EmulatorCall&) = delete;
    EmulatorCall& operator=(const EmulatorCall&) = delete;
    ~EmulatorCall();

    // The descriptors to wait on, appended to `waited`; serve() is given the same ones back.
    void addWaited(std::vector<pollfd>& waited) const;
    static constexpr std::size_t waitedCount = 3;
    // When serve() must be called at the latest, to look at its silence.
    process::Clock::time_point nextLook() const;
    // Hands on what can be read, its standard error first: a line there was written before
    // any line of its output that is in the pipe now. Its end, once it has ended, its group is
    // killed and it is reaped; nothing until then.
    std::optional<CallEnd> serve(std::span<const pollfd> waited, const CallReceiver& received);

    // Whether it still runs, or whatever of its group does.
    bool running() const { return !m_end.has_value(); }
    // How it ended, once it has.
    const std::optional<CallEnd>& end() const { return m_end; }
    pid_t group() const { return m_child.id(); }

    // Ends the groups of `calls` that still run as a stop does (process::GroupStop): a
    // termination to each group at once, then a kill to each that still has a member `grace`
    // later, also when the program itself, such as a script that started the emulator, has
    // ended already; returns once no member is left and each is reaped.
    static void stop(std::span<EmulatorCall* const> calls, std::chrono::milliseconds grace);

private:
    // Kills its group and reaps it, once no member is left.
    void endGroup();

    process::Child m_child;
    std::chrono::milliseconds m_silenceLimit;
    std::chrono::milliseconds m_looks;
    process::Clock::time_point m_lastSign;
    process::Clock::time_point m_lastLook;
    unsigned long long m_work = 0;
    std::optional<CallEnd> m_end;
};

// One call alone, while `watches` are watched: returns once it has ended, however it ended. A
// watch that ends it ends the group as EmulatorCall::stop() does, with `stopGrace`. The caller's
// signals are its own business: block those it watches.
CallEnd callEmulator(const std::string& program, std::span<const std::string> argv,
                     std::chrono::milliseconds silenceLimit, const CallReceiver& received,
                     std::span<const CallWatch> watches, std::chrono::milliseconds stopGrace);

} // namespace zendrix::adapter
