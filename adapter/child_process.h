// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "adapter/line_tail.h"

#include <chrono>
#include <optional>
#include <span>
#include <string>

namespace zendrix::adapter {

// Runs `program` with `arguments` (argv[0] is the program's path) and returns what it wrote to
// standard output once it has ended. Its standard input and error are /dev/null. Nothing when it
// could not be started or has not ended within `timeLimit`; it and whatever it started are
// killed then.
std::optional<std::string> captureStandardOutput(const std::string& program,
                                                 std::span<const std::string> arguments,
                                                 std::chrono::milliseconds timeLimit);

// How a child started by runChild() ended.
struct ChildEnd
{
    // False when it could not be started; `problem` is the system's reason then.
    bool started = false;
    std::string problem;
    // True when it exited with status `code`; false when it was killed by signal `code`.
    bool exited = false;
    int code = 0;
    // Whether an interrupt, termination or hang-up was passed on to it.
    bool stopForwarded = false;
};

// Runs `program` as a child, passing `argv` as its whole argument list, argv[0] included, with
// this process's environment, current folder and standard input and output; no shell is
// involved. Its standard error goes through a pipe: every byte is copied to this process's
// standard error as it arrives and the last lines are kept in `errorTail`. SIGINT, SIGTERM and
// SIGHUP sent to this process are passed on to the child while it runs. Returns once the child
// has ended, with what it had written by then.
ChildEnd runChild(const std::string& program, std::span<const std::string> argv,
                  LineTail& errorTail);

} // namespace zendrix::adapter
