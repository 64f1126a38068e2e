// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the emulator's -verifyroms says of each set it was asked about, and the audit's verdict
// on it. Plain C++ over the emulator's lines; no system call.

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zendrix::adapter {

// What -verifyroms said of one set.
struct SetFindings
{
    enum class Summary
    {
        // No line told how the set stands. In a call of several names the emulator says nothing
        // of a set of which it found no file, and names only the first name it does not know.
        Unmentioned,
        // "romset pong is good", "... is best available": every file it needs is there, or the
        // best dump known of it; "romset "x" has no roms!": it needs none.
        Ready,
        // "romset dkong is bad", after the lines of its files.
        Bad,
        // "romset "pacman" not found!", which it says when asked about that name alone.
        NotFound,
        // "No matching systems found for 'x'".
        Unknown,
    };

    enum class Problem
    {
        Missing,
        WrongLength,
        WrongChecksum,
    };

    struct File
    {
        std::string name;
        Problem problem = Problem::Missing;
        // The set whose archive a missing file is looked for in when it is not the set's own
        // (a parent, a BIOS or a device, as the emulator names it in parentheses); empty for the
        // set's own. The emulator does not say where it found a wrong file.
        std::string sharedWith;
        // A disk image (a CHD), which the emulator gives no size.
        bool disk = false;
    };

    Summary summary = Summary::Unmentioned;
    // How many files the game needs are missing or wrong; files that are optional or of which
    // no good dump is known do not count.
    std::size_t problemCount = 0;
    // The first few wrong files and the first few missing ones, in the emulator's order.
    std::vector<File> wrongFiles;
    std::vector<File> missingFiles;
    // The path of one of the set's own archives that the emulator could not open: one in the
    // first folder searched, the ROM folder of the front-end, when there is one there; empty when
    // it opened them all.
    std::string unreadableArchive;
    bool unreadableInFirstFolder = false;
};

// The most files a verdict names.
inline constexpr std::size_t namedFilesLimit = 5;

// Reads the lines of a -verifyroms call, standard output and standard error alike: each line
// names the set it is about (its machine name, or the path of its archive), so the order of the
// two streams does not matter.
class VerifyReading
{
public:
    // `machines`: the names the call asked about, in the emulator's lower case; `searchFolders`:
    // the folders of its ROM search path, in order.
    VerifyReading(std::span<const std::string> machines, std::vector<std::string> searchFolders);

    // One line, without its "\n"; lines of other sets and other lines are passed over.
    void read(std::string_view line);

    // The names asked about whose lines are complete since this was last called, in the order
    // told: the emulator writes a line of how a set stands once it has told of its files, and
    // says nothing more of it after that line.
    std::vector<std::string> takeCompleted();

    // What was said of `machine`, one of the names asked about.
    const SetFindings& findings(const std::string& machine) const;
    SetFindings& findings(const std::string& machine);

private:
    void readFileLine(std::string_view line);
    void readArchiveComplaint(std::string_view path);
    SetFindings* machineFindings(std::string_view machine);
    void complete(std::string_view machine, SetFindings& set, SetFindings::Summary summary);

    std::unordered_map<std::string, SetFindings> m_findings;
    std::vector<std::string> m_folders;
    std::vector<std::string> m_completed;
};

// How a verdict names the archive of `set`, where a missing file of it is looked for: "dkong.zip",
// or the name of the archive or folder of that set that the search path holds.
using ArchiveNaming = std::function<std::string(const std::string& set)>;

// The verdict on a set (handoff::Verdict): "Ready", "Incomplete: ..." naming up to
// namedFilesLimit files, wrong ones first, "Unreadable: ..." when the set's own file in the ROM
// folder cannot be read, or when it cannot be read elsewhere and nothing of the set was found,
// "Unknown: ...". `machine` is the set's own name; an Unmentioned set counts as one of which
// nothing was found.
std::string verdictOf(const std::string& machine, const SetFindings& findings,
                      const ArchiveNaming& archiveName);

// Whether `name` may be given to the emulator as a machine name: ASCII letters, digits and "_",
// as every machine's name is, at most 255 of them, as a file's name is. Anything else (a name
// that begins with "-", holds a space, a wildcard or another byte) would be read as an option or
// a pattern, or names no game.
bool isMachineName(std::string_view name);

// `name` in lower case, as the emulator writes machine names.
std::string machineSpelling(std::string_view name);

} // namespace zendrix::adapter
