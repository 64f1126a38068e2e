// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "adapter/core/failure_report.h"
#include "adapter/core/pad_defaults.h"
#include "adapter/system/audit_answer.h"
#include "adapter/system/child_process.h"
#include "adapter/system/pad_reading.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace zendrix::adapter {

struct AdapterSettings
{
    // Where the emulator is looked for when no folder of PATH holds one.
    std::filesystem::path fallbackEmulator;
    // How long the emulator may take to show its settings.
    std::chrono::milliseconds configTimeLimit;
    // How long an emulator call of --audit may neither write nor work before it is ended
    // (auditSilenceLimit, given by main.cpp).
    std::chrono::milliseconds auditSilenceLimit;
    // What --version prints after the program's name.
    std::string version;
    // How long the emulator may go on after a termination or hang-up was passed on to it.
    std::chrono::milliseconds stopGrace = defaultStopGrace;
    // The game controllers there are now (pad_reading.h); called on a thread of its own.
    std::function<std::vector<PadButtons>()> readPads = zendrix::adapter::readPads;
};

// Shows a failure in a window of its own, when a window can be opened, and returns once the
// user has closed it; returns at once when none can be. The report's text is on standard error
// by then.
using ShowFailure = std::function<void(const FailureReport&)>;

// Exit statuses of the adapter itself; once the emulator has run, its status is the one seen.
inline constexpr int cannotStartStatus = 126;
inline constexpr int emulatorNotFoundStatus = 127;
// Added to the signal that killed the emulator, as the shell does.
inline constexpr int killedStatusBase = 128;

// The whole program: `arguments` is main()'s argv.
// - "--help" or "--version" as the only argument prints the usage or the version.
// - "--titles" as the only argument prints the machines the emulator knows and their titles
//   (titles_answer.h).
// - "--audit" as the only argument tells for each machine name on standard input whether its set
//   will play (audit_answer.h, and the hand-off contract).
// - "--print" as the first argument writes the emulator's path and the arguments it would get to
//   standard output, one a line, instead of starting it.
// - Otherwise it starts the emulator as its child with the legacy switches translated, waits
//   for it and returns its exit status, or 128 + the signal that killed it. When the emulator
//   cannot be found or started, or fails, it writes what went wrong on standard error and
//   passes it to `showWindow` too. Arguments that refuseArguments() refuses (a ROM or machine
//   name that begins with "-", a word after the ROM name that is none of the legacy switches)
//   are given to no emulator, nor is the emulator asked anything: that ends as if it knew no
//   such game, with or without --print.
int runAdapter(std::span<char*> arguments, const AdapterSettings& settings,
               const ShowFailure& showWindow);

} // namespace zendrix::adapter
