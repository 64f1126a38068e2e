// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "adapter/core/failure_report.h"
#include "adapter/core/line_tail.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zendrix::adapter {

// The variables that lead a program to a display. Debian's emulator connects to the display it
// finds even to list its settings or its machines, and waits without end on an X server or a
// compositor that does not answer: a program that is only asked a question is started without
// them.
inline constexpr std::string_view displayVariables[] = {"DISPLAY", "WAYLAND_DISPLAY",
                                                        "WAYLAND_SOCKET"};

// The most captureStandardOutput() takes from a program: settings of a few ten kilobytes leave
// room enough, and a program that writes on without end is no longer read.
inline constexpr std::size_t capturedOutputLimit = 4 * 1024 * 1024;

// Runs `program` with `arguments` (argv[0] is the program's path) in a process group of its own
// and returns what it wrote to standard output once it has ended. Its standard input and error
// are /dev/null, and its environment is this process's without displayVariables. Reading stops
// when it has ended and its output is drained, even while a process it left behind holds the
// output open. Nothing when it could not be started, has not ended within `timeLimit` or wrote
// more than capturedOutputLimit; it and whatever it started are killed then.
std::optional<std::string> captureStandardOutput(const std::string& program,
                                                 std::span<const std::string> arguments,
                                                 std::chrono::milliseconds timeLimit);

// How long a child may go on, by default, after a termination or hang-up was passed on to it
// before it is killed.
inline constexpr std::chrono::seconds defaultStopGrace{5};

// How the emulator's console is used by runChild().
enum class ChildConsole
{
    // Its standard input is this process's own.
    None,
    // Its standard input is a pipe that only this process writes to, and only
    // consoleExitLine (emulator_command.h), when a termination or hang-up is passed on.
    ExitLine,
};

// Runs `program` as a child in a process group of its own, passing `argv` as its whole argument
// list, argv[0] included, with this process's environment, current folder, standard output,
// signal mask and ignored signals; no shell is involved. Its standard input is this process's
// own or the console's pipe (`console`). Its standard error goes through a pipe: every byte is
// copied to this process's standard error as it arrives and the last lines are kept in
// `errorTail`. SIGINT, SIGTERM and SIGHUP sent to this process are passed on to the child's
// whole group while it runs; a termination or hang-up first writes the console's exit line. A
// group still running `stopGrace` after the first SIGTERM or SIGHUP is killed with SIGKILL,
// while an interrupt, the user's, is only passed on. Nothing it started outlives it: once the
// child has ended, what is left of its group (a wrapper script's emulator) is stopped the same
// way, the console's line and SIGTERM, then SIGKILL after `stopGrace`. Returns once the child and
// its group have ended, with how the child ended.
ChildEnd runChild(const std::string& program, std::span<const std::string> argv,
                  LineTail& errorTail, std::chrono::milliseconds stopGrace,
                  ChildConsole console = ChildConsole::None);

} // namespace zendrix::adapter
