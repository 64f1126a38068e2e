// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/core/verify_reading.h"

#include "adapter/core/set_words.h"
#include "handoff/mame_handoff.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace zendrix::adapter {

namespace {

using Summary = SetFindings::Summary;
using Problem = SetFindings::Problem;

bool isMachineNameCharacter(char character)
{
    return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'z') ||
           (character >= 'A' && character <= 'Z') || character == '_';
}

// The text between `opening` and `closing` when `text` is exactly opening + it + closing.
std::optional<std::string_view> between(std::string_view text, std::string_view opening,
                                        std::string_view closing)
{
    if (text.size() < opening.size() + closing.size() || !text.starts_with(opening) ||
        !text.ends_with(closing))
        return std::nullopt;
    return text.substr(opening.size(), text.size() - opening.size() - closing.size());
}

// What a file line's status says: "NOT FOUND", "NOT FOUND (dkong)", "INCORRECT LENGTH: 3 bytes",
// "INCORRECT CHECKSUM:". Nothing for a file that is there or that the game can do without:
// "NOT FOUND - NO GOOD DUMP KNOWN", "NOT FOUND BUT OPTIONAL", "NO GOOD DUMP KNOWN",
// "NEEDS REDUMP".
std::optional<SetFindings::File> problemOf(std::string_view status)
{
    SetFindings::File file;
    if (status.starts_with("INCORRECT LENGTH")) {
        file.problem = Problem::WrongLength;
        return file;
    }
    if (status.starts_with("INCORRECT CHECKSUM")) {
        file.problem = Problem::WrongChecksum;
        return file;
    }
    if (status == "NOT FOUND")
        return file;
    if (const auto set = between(status, "NOT FOUND (", ")")) {
        file.sharedWith = std::string(*set);
        return file;
    }
    return std::nullopt;
}

// The statuses a file line can end with, each after " - ".
constexpr std::array statusStarts{std::string_view("NOT FOUND"), std::string_view("INCORRECT"),
                                  std::string_view("NO GOOD DUMP"),
                                  std::string_view("NEEDS REDUMP")};

} // namespace

VerifyReading::VerifyReading(std::span<const std::string> machines,
                             std::vector<std::string> searchFolders)
    : m_folders(std::move(searchFolders))
{
    for (const std::string& machine : machines)
        m_findings.try_emplace(machine);
    // The emulator names an archive as folder + "/" + file, with one "/" however the folder ends.
    for (std::string& folder : m_folders)
        while (folder.size() > 1 && folder.ends_with('/'))
            folder.pop_back();
}

SetFindings* VerifyReading::machineFindings(std::string_view machine)
{
    const auto found = m_findings.find(std::string(machine));
    return found == m_findings.end() ? nullptr : &found->second;
}

const SetFindings& VerifyReading::findings(const std::string& machine) const
{
    return m_findings.at(machine);
}

SetFindings& VerifyReading::findings(const std::string& machine)
{
    return m_findings.at(machine);
}

void VerifyReading::read(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.starts_with("unzip: ")) {
        readArchiveComplaint(line.substr(7));
        return;
    }
    if (line.starts_with("un7z: error opening ")) {
        readArchiveComplaint(line.substr(20));
        return;
    }
    if (const auto quoted = between(line, "No matching systems found for '", "'")) {
        if (SetFindings* set = machineFindings(*quoted))
            complete(*quoted, *set, Summary::Unknown);
        return;
    }
    if (const auto missing = between(line, "romset \"", "\" not found!")) {
        if (SetFindings* set = machineFindings(*missing))
            complete(*missing, *set, Summary::NotFound);
        return;
    }
    if (const auto empty = between(line, "romset \"", "\" has no roms!")) {
        if (SetFindings* set = machineFindings(*empty))
            complete(*empty, *set, Summary::Ready);
        return;
    }
    if (line.starts_with("romset ")) {
        // "romset dkongj [dkong] is bad": the set, the set it takes files from, how it stands.
        const std::string_view rest = line.substr(7);
        const std::size_t nameEnd = std::min(rest.find(' '), rest.size());
        const std::string_view machine = rest.substr(0, nameEnd);
        SetFindings* set = machineFindings(machine);
        if (set == nullptr)
            return;
        if (rest.ends_with(" is good") || rest.ends_with(" is best available"))
            complete(machine, *set, Summary::Ready);
        else if (rest.ends_with(" is bad"))
            complete(machine, *set, Summary::Bad);
        return;
    }
    readFileLine(line);
}

void VerifyReading::complete(std::string_view machine, SetFindings& set, Summary summary)
{
    if (set.summary == Summary::Unmentioned)
        m_completed.emplace_back(machine);
    set.summary = summary;
}

std::vector<std::string> VerifyReading::takeCompleted()
{
    return std::exchange(m_completed, {});
}

// "dkong       : c_5et_g.bin (4096 bytes) - INCORRECT LENGTH: 3 bytes": the machine, padded to
// twelve characters, the file, its size (none for a disk image) and its status.
void VerifyReading::readFileLine(std::string_view line)
{
    const auto nameEnd = std::ranges::find_if_not(line, isMachineNameCharacter);
    const std::string_view machine(line.begin(), nameEnd);
    std::string_view rest(nameEnd, line.end());
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    if (machine.empty() || !rest.starts_with(": "))
        return;
    SetFindings* set = machineFindings(machine);
    if (set == nullptr)
        return;
    rest.remove_prefix(2);

    // The file's name may hold " - ": the status starts after the first one that a status
    // follows.
    std::size_t dash = rest.find(" - ");
    while (dash != std::string_view::npos &&
           std::ranges::none_of(statusStarts, [&](std::string_view start) {
               return rest.substr(dash + 3).starts_with(start);
           }))
        dash = rest.find(" - ", dash + 1);
    if (dash == std::string_view::npos)
        return;
    std::optional<SetFindings::File> file = problemOf(rest.substr(dash + 3));
    if (!file)
        return;
    std::string_view name = rest.substr(0, dash);
    const std::size_t size = name.rfind(" (");
    file->disk = size == std::string_view::npos || !name.ends_with(" bytes)");
    if (!file->disk)
        name = name.substr(0, size);
    file->name = std::string(name);

    ++set->problemCount;
    std::vector<SetFindings::File>& kept =
        file->problem == Problem::Missing ? set->missingFiles : set->wrongFiles;
    if (kept.size() < namedFilesLimit)
        kept.push_back(std::move(*file));
}

// "unzip: /roms/pacman.zip couldn't find ECD", "un7z: error opening /roms/galaga.7z as 7z archive
// (17)": `text` starts with the path, which is a folder of the search path, "/", a set's name
// and ".zip" or ".7z", then a space.
void VerifyReading::readArchiveComplaint(std::string_view text)
{
    for (std::size_t index = 0; index < m_folders.size(); ++index) {
        const std::string& folder = m_folders[index];
        if (!text.starts_with(folder))
            continue;
        std::string_view rest = text.substr(folder.size());
        if (folder != "/" && !rest.starts_with('/'))
            continue;
        if (folder != "/")
            rest.remove_prefix(1);
        const auto nameEnd = std::ranges::find_if_not(rest, isMachineNameCharacter);
        const std::string_view machine(rest.begin(), nameEnd);
        const std::string_view after(nameEnd, rest.end());
        const bool archive = after.starts_with(".zip ") || after.starts_with(".7z ");
        SetFindings* set = archive ? machineFindings(machine) : nullptr;
        if (set == nullptr)
            continue;
        const std::string path(
            text.substr(0, text.size() - after.size() + (after.starts_with(".zip") ? 4 : 3)));
        if (set->unreadableArchive.empty() || index == 0)
            set->unreadableArchive = path;
        set->unreadableInFirstFolder = set->unreadableInFirstFolder || index == 0;
        return;
    }
}

namespace {

std::string describedFile(const SetFindings::File& file, const std::string& machine,
                          const ArchiveNaming& archiveName)
{
    switch (file.problem) {
    case Problem::WrongLength:
        return file.name + " (wrong length)";
    case Problem::WrongChecksum:
        return file.name + " (wrong checksum)";
    case Problem::Missing:
        break;
    }
    const std::string& set = file.sharedWith.empty() ? machine : file.sharedWith;
    // The emulator looks for a disk image NAME.chd in a folder of the set's name.
    if (file.disk)
        return file.name + ".chd (missing from the folder " + set + ')';
    return file.name + " (missing from " + archiveName(set) + ')';
}

std::string incompleteFiles(const std::string& machine, const SetFindings& findings,
                            const ArchiveNaming& archiveName)
{
    std::vector<std::string> named;
    for (const auto* kept : {&findings.wrongFiles, &findings.missingFiles})
        for (const SetFindings::File& file : *kept)
            if (named.size() < namedFilesLimit)
                named.push_back(describedFile(file, machine, archiveName));
    // A set the emulator calls bad for files of which it said nothing the audit counts.
    if (named.empty())
        return missingOrWrongPhrase() + '.';
    std::string text = missingOrWrongPhrase(findings.problemCount);
    text += ": ";
    const std::size_t more = findings.problemCount - named.size();
    for (std::size_t index = 0; index < named.size(); ++index) {
        if (index > 0)
            text += index + 1 == named.size() && more == 0 ? " and " : ", ";
        text += named[index];
    }
    // " others." whole: a shorter word is copied in pieces that read as misspellings to the
    // package's checks (lintian's spelling-error-in-binary).
    if (more > 0)
        return text + " and " + std::to_string(more) + " others.";
    return text + '.';
}

} // namespace

std::string verdictOf(const std::string& machine, const SetFindings& findings,
                      const ArchiveNaming& archiveName)
{
    using handoff::Verdict;
    const bool foundNothing =
        findings.summary == Summary::Unmentioned || findings.summary == Summary::NotFound;
    switch (findings.summary) {
    case Summary::Ready:
        return verdictText(Verdict::Ready);
    case Summary::Unknown:
        return verdictText(Verdict::Unknown, knowsNoGameSentence({}));
    case Summary::Unmentioned:
    case Summary::NotFound:
    case Summary::Bad:
        break;
    }
    if (!findings.unreadableArchive.empty() && (findings.unreadableInFirstFolder || foundNothing))
        return verdictText(Verdict::Unreadable,
                           unreadableArchiveSentence(findings.unreadableArchive,
                                                     !findings.unreadableInFirstFolder));
    if (foundNothing)
        return verdictText(Verdict::Incomplete, noneFoundSentence);
    return verdictText(Verdict::Incomplete, incompleteFiles(machine, findings, archiveName));
}

bool isMachineName(std::string_view name)
{
    return !name.empty() && name.size() <= 255 && std::ranges::all_of(name, isMachineNameCharacter);
}

std::string machineSpelling(std::string_view name)
{
    std::string spelling(name);
    for (char& character : spelling)
        character = handoff::asciiLower(character);
    return spelling;
}

} // namespace zendrix::adapter
