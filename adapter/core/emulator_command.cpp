// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/core/emulator_command.h"

#include "handoff/mame_handoff.h"

#include <algorithm>
#include <string_view>

namespace zendrix::adapter {

// Turns the front-end's arguments, the picked ROM and the emulator's settings into one argument
// list, or gives the reason to start nothing. refuseArguments() comes first and
// buildEmulatorCommand() second; both split the words with splitLegacyArguments() and name the
// machine with machineName(), so the name that was checked is the name that is given. A pick whose
// cut file name differs from the ROM name leaves that name as it is. romSearchPath() works out the
// folders separately.
std::string machineName(const std::string& romName, const RomPick& pick)
{
    if (pick.fileName.empty() || handoff::cutRomName(pick.fileName) != romName)
        return romName;
    return handoff::machineOfRomFile(pick.fileName, pick.fileIsFolder);
}

RomSearchPath romSearchPath(const std::string& pickedFolder,
                            const std::optional<EmulatorConfig>& config)
{
    RomSearchPath searchPath;
    const std::optional<std::string> configured =
        config ? config->romPath : std::optional<std::string>();
    // Set before the folder is looked at, so a folder that cannot be given still leaves the
    // configured path as the one in use.
    searchPath.used = configured;
    if (!pickedFolder.empty() && pickedFolder.find(';') != std::string::npos) {
        searchPath.notice = "the ROM folder " + handoff::shownName(pickedFolder) +
                            " cannot be searched: the emulator takes a \";\" in a folder's name "
                            "for the end of the folder";
    } else if (!pickedFolder.empty()) {
        std::string given = pickedFolder;
        // "/roms" with "/a;/b" configured becomes "/roms;/a;/b"; an empty configured path adds no
        // trailing ";".
        if (configured && !configured->empty())
            given += ';' + *configured;
        searchPath.given = given;
        searchPath.used = std::move(given);
    }
    return searchPath;
}

std::optional<ArgumentRefusal> refuseArguments(std::span<const std::string> legacyArguments,
                                               const RomPick& pick)
{
    const LegacyCommand legacy = splitLegacyArguments(legacyArguments);
    const std::string machine = machineName(legacy.romName, pick);
    // Both are checked because the picked file can give a machine name that differs from the ROM
    // name.
    if (handoff::readsAsOption(legacy.romName) || handoff::readsAsOption(machine))
        return ArgumentRefusal{
            handoff::readsAsOption(machine) ? machine : legacy.romName, {}, false};
    std::span<const std::string> switches = legacy.switches;
    std::string romNameAsGiven = legacy.romName;
    bool afterASwitch = false;
    std::optional<ArgumentRefusal> refusal;
    while (!switches.empty()) {
        const std::size_t length = handoff::legacySwitchLength(switches);
        // Only the first unknown word is recorded, but the loop runs on to collect the rest of the
        // name: "Donkey" followed by "Kong" and "Jr", neither a legacy switch, reports the word
        // "Kong" and the name "Donkey Kong Jr".
        if (length == 0 && !refusal)
            refusal = ArgumentRefusal{{}, switches.front(), afterASwitch};
        if (length == 0 && !afterASwitch && !legacy.romName.empty())
            romNameAsGiven += ' ' + switches.front();
        afterASwitch = afterASwitch || length > 0;
        // A switch is skipped together with its values; an unknown word has length 0 and still
        // counts as one, or the loop would never end.
        switches = switches.subspan(std::max<std::size_t>(length, 1));
    }
    // Filled in last, since words may have joined the name after the refusal was made.
    if (refusal)
        refusal->romName = romNameAsGiven;
    return refusal;
}

EmulatorCommand buildEmulatorCommand(std::span<const std::string> legacyArguments,
                                     const std::optional<EmulatorConfig>& config,
                                     const RomPick& pick)
{
    const LegacyCommand legacy = splitLegacyArguments(legacyArguments);
    EmulatorCommand command;
    command.machine = machineName(legacy.romName, pick);
    // An empty name is left out altogether, as an empty string would still reach the emulator as
    // an argument.
    if (!command.machine.empty() && !handoff::readsAsOption(command.machine))
        command.arguments.push_back(command.machine);

    RomSearchPath searchPath = romSearchPath(pick.folder, config);
    if (searchPath.given)
        command.arguments.insert(command.arguments.end(), {"-rompath", *searchPath.given});
    // Kept even when no -rompath is given, so the caller still learns the configured path.
    command.romPath = std::move(searchPath.used);
    command.notice = std::move(searchPath.notice);

    // With no settings read, the set of known options is empty.
    const std::vector<std::string> switches =
        translateSwitches(legacy.switches, config ? config->options : OptionNames{});
    command.arguments.insert(command.arguments.end(), switches.begin(), switches.end());
    // The console lets a stop that the system sends end the game as Esc does: the emulator
    // itself ignores a termination.
    command.console = config && config->options.contains("console");
    if (command.console)
        command.arguments.push_back("-console");
    return command;
}

} // namespace zendrix::adapter
