// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include <unistd.h>

namespace zendrix::adapter {

// How long an emulator call may neither write nor work before its names are "Not checked".
inline constexpr std::chrono::seconds auditSilenceLimit{30};

struct AuditSettings
{
    // The emulator's path.
    std::string emulator;
    // The front-end's ROM folder (ZENDRIX_ROM_FOLDER), searched first as for a game; empty for
    // none.
    std::string romFolder;
    // How long the emulator may be silent while it shows its settings (-showconfig).
    std::chrono::milliseconds configLimit{10'000};
    // How long a call of -verifyroms may be silent (emulator_call.h).
    std::chrono::milliseconds silenceLimit = auditSilenceLimit;
    // Where the names come from and the verdicts go.
    int input = STDIN_FILENO;
    int output = STDOUT_FILENO;
    // The bytes a call's names may take of the command line; nothing for what this system
    // allows: its ARG_MAX, less this process's environment, the call's other arguments and a
    // margin.
    std::optional<std::size_t> namesRoom;
};

// Answers --audit (the hand-off contract, handoff/mame_handoff.h): reads batches of machine
// names from `input` and writes one verdict line a name to `output` (verify_reading.h). The
// emulator's settings are read first, for the search path that a game started from that ROM
// folder gets (emulator_command.h, romSearchPath()). A batch's names that are machine names
// (isMachineName()) go to `emulator -rompath PATH -verifyroms NAME...`, as many in each call as
// the command line holds; the others are "Unknown" without reaching it. When the emulator names
// a name it does not know, those it said nothing of go to `emulator -listfull NAME...`, which
// tells a machine of which no file was found from a name it does not know. One emulator process
// at a time, in a process group of its own (emulator_call.h); a call that stops answering for
// `silenceLimit` is ended and its names are "Not checked: the emulator did not answer".
// An emulator of the legacy switches is not asked: its names are "Not checked" at once.
// Returns once `input` has ended (0), a SIGINT, SIGTERM or SIGHUP has come (128 + the signal;
// these are blocked while it runs), or `output` takes no more (1); the call under way is ended
// with its group and reaped first. Notices go to standard error.
int runAudit(const AuditSettings& settings);

} // namespace zendrix::adapter
