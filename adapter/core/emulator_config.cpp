// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/core/emulator_config.h"

#include "handoff/mame_handoff.h"

#include <algorithm>

namespace zendrix::adapter {

namespace {

// Reads the text an emulator prints for -showconfig into settings the adapter can use, and works
// out folders from them. readConfigAnswer() leads: it has the text parsed, tells a present-day
// emulator from a legacy one by whether a rompath line was found, and expands the variables in the
// two path settings. snapshotFolderPath() and searchPathFolders() expand nothing themselves, so
// they need values that have been through that step. Neither the environment nor the disk is
// touched here; variables come through the caller's lookup.
bool isOptionNameCharacter(char character)
{
    return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'z') ||
           (character >= 'A' && character <= 'Z') || character == '_';
}

// The carriage return counts as a blank so that text with "\r\n" line ends gives clean values.
// Text of nothing but blanks has to leave early, because substr() throws when told to start at
// npos.
std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

EmulatorConfig parseShowConfig(std::string_view configText)
{
    EmulatorConfig config;
    while (!configText.empty()) {
        // Without a newline find() gives npos, which min() turns into the size, so a last line
        // that is not ended is still read.
        const std::size_t lineEnd = std::min(configText.find('\n'), configText.size());
        const std::string_view line = configText.substr(0, lineEnd);
        configText.remove_prefix(std::min(lineEnd + 1, configText.size()));

        const auto nameEnd = std::ranges::find_if_not(line, isOptionNameCharacter);
        const std::string_view name(line.begin(), nameEnd);
        // A name stands at the start of its line and ends at the gap before its value or at the
        // line's end; comments, indented lines and stray words are no options.
        const bool wellEnded =
            nameEnd == line.end() || *nameEnd == ' ' || *nameEnd == '\t' || *nameEnd == '\r';
        if (name.empty() || !wellEnded)
            continue;
        // The name is noted before the filter below, so `options` also holds the names whose
        // values are not kept.
        config.options.emplace(name);
        if (name != "rompath" && name != "ctrlr" && name != "snapshot_directory")
            continue;
        // The gap before the value goes first, or it would hide the opening quote. The size test
        // keeps a single quote character from counting as both the opening and the closing one.
        std::string_view value = trimmed(std::string_view(nameEnd, line.end()));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (name == "rompath")
            config.romPath = std::string(value);
        else if (name == "ctrlr")
            config.controller = std::string(value);
        else
            config.snapshotFolder = std::string(value);
    }
    return config;
}

std::string expandSearchPath(std::string_view searchPath, const VariableLookup& variable)
{
    std::string expanded;
    bool folderStart = true;
    for (std::size_t at = 0; at < searchPath.size();) {
        const char character = searchPath[at];
        const std::string_view rest = searchPath.substr(at);
        // A "~" counts only at the very start or right after a ";", so those in "a~" and "~user"
        // stay as written.
        if (folderStart && character == '~' &&
            (rest.size() == 1 || rest[1] == '/' || rest[1] == ';')) {
            expanded += variable("HOME").value_or(std::string());
            folderStart = false;
            ++at;
            continue;
        }
        folderStart = character == ';';
        if (character != '$') {
            expanded += character;
            ++at;
            continue;
        }
        const bool braced = rest.size() > 1 && rest[1] == '{';
        const std::size_t nameStart = braced ? 2 : 1;
        const auto nameEnd = std::find_if_not(rest.begin() + static_cast<std::ptrdiff_t>(nameStart),
                                              rest.end(), isOptionNameCharacter);
        const std::string name(rest.begin() + static_cast<std::ptrdiff_t>(nameStart), nameEnd);
        const bool closed = !braced || (nameEnd != rest.end() && *nameEnd == '}');
        // A "$" without a name, or with a brace that is never closed, is plain text. Only the "$"
        // is copied and the scan goes on behind it, so "${AB" comes out unchanged.
        if (name.empty() || !closed) {
            expanded += character;
            ++at;
            continue;
        }
        expanded += variable(name).value_or(std::string());
        // Skips the whole reference: in "${HOME}/roms" the name ends at index 6 and the brace adds
        // 1, so the scan goes on at the "/". The value put in is not scanned again.
        at += static_cast<std::size_t>(nameEnd - rest.begin()) + (braced ? 1 : 0);
    }
    return expanded;
}

ConfigProbe readConfigAnswer(const std::string& emulator, const std::optional<std::string>& answer,
                             const VariableLookup& variable)
{
    // No answer is not taken as a sign of a legacy emulator: `legacy` stays false and `config`
    // empty, which callers can tell from the case below.
    if (!answer)
        return {std::nullopt, false,
                "could not read the settings of " + handoff::shownName(emulator) +
                    " from its -showconfig; switches that need an option are left out"};
    EmulatorConfig config = parseShowConfig(*answer);
    // Only the presence of the line counts: a rompath with an empty value still marks a
    // present-day emulator.
    if (!config.romPath)
        return {std::nullopt, true,
                handoff::shownName(emulator) +
                    " lists no core options in its -showconfig; it is taken for an "
                    "emulator of the legacy switches and given them unchanged"};
    config.romPath = expandSearchPath(*config.romPath, variable);
    // One folder, whose variables the emulator expands as a search path's.
    if (config.snapshotFolder)
        config.snapshotFolder = expandSearchPath(*config.snapshotFolder, variable);
    return {std::move(config), false, {}};
}

std::optional<std::string> snapshotFolderPath(const std::optional<std::string>& configured,
                                              std::string_view workingFolder)
{
    if (!configured || configured->empty())
        return std::nullopt;
    if (configured->front() == '/')
        return configured;
    // A relative setting has no meaning without an absolute folder to start from.
    if (workingFolder.empty() || workingFolder.front() != '/')
        return std::nullopt;
    std::string path(workingFolder);
    if (path.back() != '/')
        path.push_back('/');
    return path + *configured;
}

std::vector<std::string> searchPathFolders(const std::optional<std::string>& searchPath)
{
    std::vector<std::string> folders;
    if (!searchPath)
        return folders;
    std::string_view rest = *searchPath;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find(';'), rest.size());
        // Skips the gaps that doubled, leading or trailing separators leave: "a;;b;" gives "a" and
        // "b".
        if (end > 0)
            folders.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return folders;
}

} // namespace zendrix::adapter
