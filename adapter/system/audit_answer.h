// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include <unistd.h>

namespace zendrix::adapter {

// How long an emulator call may neither write nor work before its names are "Not checked": the
// one home of that limit, which the adapter's main() gives to runAdapter() (AdapterSettings).
inline constexpr std::chrono::seconds auditSilenceLimit{30};

// How long the audit's emulator calls may go on after a stop has asked them to end before they
// are killed: well within the time the front-end gives the adapter itself (5 s).
inline constexpr std::chrono::seconds auditCallStopGrace{2};

struct AuditSettings
{
    // The emulator's path.
    std::string emulator;
    // The front-end's ROM folder (ZENDRIX_ROM_FOLDER), searched first as for a game; empty for
    // none.
    std::string romFolder;
    // How long the emulator may be silent while it shows its settings (-showconfig): the
    // adapter's own limit for that (AdapterSettings::configTimeLimit), which has its one home in
    // the build.
    std::chrono::milliseconds configLimit{};
    // How long a call of -verifyroms may be silent (emulator_call.h): the adapter's own limit
    // (AdapterSettings::auditSilenceLimit).
    std::chrono::milliseconds silenceLimit{};
    // How long a call may go on after a stop before it is killed with its group.
    std::chrono::milliseconds stopGrace = auditCallStopGrace;
    // How many calls run side by side; nothing for as many as the processor cores and the
    // memory available allow (audit_input.h, callSlots()).
    std::optional<std::size_t> calls;
    // Where the names come from and the verdicts go.
    int input = STDIN_FILENO;
    int output = STDOUT_FILENO;
    // The bytes a call's names may take of the command line; nothing for what this system
    // allows: its ARG_MAX, less this process's environment, the call's other arguments and a
    // margin.
    std::optional<std::size_t> namesRoom;
};

// Answers --audit (the hand-off contract, handoff/mame_handoff.h): reads machine names from
// `input` as they come, in batches, and writes one verdict line a name to `output`
// (verify_reading.h) as soon as it is known. The emulator's settings are read first, for the
// search path that a game started from that ROM folder gets (emulator_command.h,
// romSearchPath()). Names that are machine names (isMachineName()) go to `emulator -rompath
// PATH -verifyroms NAME...`; the others are "Unknown" at once without reaching it, a line longer
// than any name passed on as it comes and not kept. Several calls run side by side
// (audit_input.h, callSlots()), each in a process group of its own (emulator_call.h), a batch's
// names shared out evenly among those that can start (nextCallSize()), within what the command
// line holds; calls start in the order of their names, so that the first batch, the rows on
// screen, is checked first, and a batch's names share no call with another's. A set's verdict
// is written once the emulator has written how it stands; those it says nothing of once the
// call has ended. When the emulator names a name it does not know, those it said nothing of go
// to `emulator -listfull NAME...`, which tells a machine of which no file was found from a name
// it does not know. A call that writes nothing and uses no processor time for `silenceLimit` is
// ended and its names are "Not checked: the emulator did not answer". An emulator of the legacy
// switches is not asked: its names are "Not checked" at once. Memory stays small whatever the
// input: no more names are read while many wait for a call, nor while the reader is slow.
// Returns once `input` has ended and every name read is told (0), a SIGINT, SIGTERM or SIGHUP
// has come (128 + the signal; these are blocked while it runs) or `output` takes no more (1);
// the calls under way are ended with their groups first (EmulatorCall::stop(), `stopGrace`).
// Notices go to standard error.
int runAudit(const AuditSettings& settings);

} // namespace zendrix::adapter
