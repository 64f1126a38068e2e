// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One call of the emulator for the audit (audit_request.h): started in a process group of its
// own, its two output streams read as they come, ended with its group when it stops answering or
// the caller says so, and reaped however it ends.

#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <string_view>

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

// Runs `program` with `argv` (argv[0] included) and this process's environment, its standard
// input /dev/null, in a new process group, with the default signal actions and no signal
// blocked, as a program started from a shell gets them. What it writes to standard output and
// error goes to `received`. A call that writes nothing and whose group uses no processor time
// for `silenceLimit`, as a program that waits for something that never comes (a folder on a
// mount that hangs), is ended: a long call that works on does not count as silent. However it ends,
// its whole group is killed, so that nothing it started outlives it, and it is reaped before
// this returns. The caller's signals are its own business: block those it watches.
CallEnd callEmulator(const std::string& program, std::span<const std::string> argv,
                     std::chrono::milliseconds silenceLimit, const CallReceiver& received,
                     std::span<const CallWatch> watches);

} // namespace zendrix::adapter
