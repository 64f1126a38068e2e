// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zendrix::adapter {

// How a start of the emulator ended, as the adapter saw it.
struct EmulatorOutcome
{
    enum class Kind
    {
        // No emulator was found; `problem` says where none was.
        NotFound,
        // It was found but could not be started; `problem` is the system's reason.
        CannotStart,
        // It ran and exited with status `code`.
        Exited,
        // It ran and was killed by signal `code`, named `signalName`.
        Killed,
    };
    Kind kind = Kind::Exited;
    int code = 0;
    std::string signalName;
    std::string problem;
    // The adapter passed the emulator an interrupt, termination or hang-up: someone asked it to
    // stop, so however it ends is no failure.
    bool stopRequested = false;
};

// The status today's emulator ends with when it knows no game by the name given; the adapter
// ends with it too when it refuses a name itself.
inline constexpr int unknownSystemStatus = 5;

// What the adapter knew of the start.
struct StartContext
{
    // The emulator's path; empty when none was found.
    std::string emulator;
    // The machine name given to it; empty when none.
    std::string machine;
    // Its ROM search path, folders separated by ";"; nothing when not known.
    std::optional<std::string> romPath;
    // The machine's set as it lies in the folders of that path, in the order searched: each
    // MACHINE.zip, MACHINE.7z or MACHINE folder found, as a path. The emulator names a set it
    // could not read, but not one that lacks files.
    std::vector<std::string> setsFound = {};
    // False for an emulator of the legacy switches, whose statuses mean nothing the report
    // knows.
    bool todaysEmulator = true;
    // When the adapter refused its arguments for a word that is none of the legacy switches: that
    // word, and whether it came after a switch (else `machine` is the ROM name as given, the
    // word among it). Empty when no word was refused.
    std::string refusedWord = {};
    bool refusedWordFollowsASwitch = false;
};

// A failure told in plain words: what went wrong, the emulator's own lines that show it, where
// it looked for the game's files, what to do.
struct FailureReport
{
    // The explanation; its first line is the window's accessible description.
    std::string summary;
    // From the emulator's standard error; empty when it said nothing that helps.
    std::vector<std::string> emulatorLines;
    // The folders of the ROM search path when files were missing; else empty.
    std::vector<std::string> searchedFolders;
    std::string advice;
    // What went wrong, in the fewest words: the window's title and accessible name.
    std::string title = "The game did not start";
};

// The paths where the machine's set may lie, in the order the emulator searches: for each folder
// of the ROM search path, MACHINE.zip, MACHINE.7z and the folder MACHINE. None without a
// machine.
std::vector<std::string> setCandidates(const StartContext& context);

// How a run of the emulator as the adapter's child ended (adapter/system/child_process.h).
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

// How a run of the emulator ended, from how the child ended: not started, exited with a status
// or killed by a signal, and whether a stop was passed on to it.
EmulatorOutcome outcomeOf(const ChildEnd& end);

// Nothing when there is no failure to tell: status 0 (also what the emulator gives when the user
// quits it), a stop someone asked for, or a kill by an interrupt, termination or hang-up, which
// only the user or the end of the session sends. `standardErrorTail` is the emulator's last
// lines of standard error; the report keeps the ones that say what went wrong.
std::optional<FailureReport> reportFailure(const EmulatorOutcome& outcome,
                                           std::span<const std::string> standardErrorTail,
                                           const StartContext& context);

// Headings of the report's parts, shared by its text and its window.
inline constexpr const char* emulatorLinesHeading = "The emulator said:";
inline constexpr const char* searchedFoldersHeading = "It looked for the game's files in:";
inline constexpr const char* adviceHeading = "What to do:";

// The report as plain text, as written on standard error: its parts in order, each heading on
// a line of its own, emulator lines and folders indented, a blank line between parts.
std::string reportText(const FailureReport& report);

} // namespace zendrix::adapter
