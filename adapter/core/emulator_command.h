// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "adapter/core/emulator_config.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zendrix::adapter {

// The ROM the user picked in the front-end, which hands it over in the environment beside the
// command line, since only the ROM name reaches the command line.
struct RomPick
{
    // ZENDRIX_ROM_FOLDER: the ROM browser's folder, as bytes; empty when not given.
    std::string folder;
    // ZENDRIX_ROM_FILE: the picked file's own name, as bytes; empty when not given.
    std::string fileName;
    // Whether that name is a folder in `folder`: a ROM set unpacked into a folder of its name.
    bool fileIsFolder = false;
};

// What the adapter writes to the emulator's console to have it end as Esc ends it, its settings
// and non-volatile memory written. A fixed line: nothing from a name or any other outside input
// ever reaches the console, which runs whatever it is given.
inline constexpr std::string_view consoleExitLine = "manager.machine:exit()\n";

struct EmulatorCommand
{
    // The emulator's arguments after its path: the machine name, "-rompath" and its value when
    // a ROM folder was picked, the translated switches, then "-console" when `console`.
    std::vector<std::string> arguments;
    // Whether the emulator is given its console (when it lists -console): its standard input is
    // then to be a pipe that only the adapter writes to, and only consoleExitLine.
    bool console = false;
    // Empty when there is none.
    std::string machine;
    // The search path the emulator uses, folders separated by ";": the one given, else the
    // configured one; nothing when it is not known.
    std::optional<std::string> romPath;
    // Something the user should know, as one line for standard error; empty when all is well.
    std::string notice;
};

// The machine name: the ROM name, unless it is the picked file's name less its last four
// characters, as the front-end cuts it (handoff::cutRomName()); then it is the machine that the
// picked file runs (handoff::machineOfRomFile()), the name its title and its audit go by. An
// empty ROM name, which the front-end gives for a file name of four characters, is mended the
// same way.
std::string machineName(const std::string& romName, const RomPick& pick);

// Where the emulator looks for ROM sets when the front-end's ROM folder is `pickedFolder` (empty
// for none) and its own settings are `config` (nothing when they could not be read).
struct RomSearchPath
{
    // What to give it as -rompath; nothing when it is to search its own folders alone.
    std::optional<std::string> given;
    // The search path it uses, folders separated by ";"; nothing when it is not known.
    std::optional<std::string> used;
    // Something the user should know, as one line for standard error; empty when all is well.
    std::string notice;
};

// The picked folder comes first, so that the game picked in the front-end is the one that runs,
// and the configured folders follow, so that what they hold (a parent set, a BIOS) is still
// found. The emulator separates folders at ";", so a folder whose name holds one cannot be
// given; the notice then says so.
RomSearchPath romSearchPath(const std::string& pickedFolder,
                            const std::optional<EmulatorConfig>& config);

// Why the front-end's arguments are given to no emulator, of either kind. The adapter then starts
// nothing and ends as if the emulator knew no such game.
struct ArgumentRefusal
{
    // The name to tell the user: the machine name when it reads as an option, else the ROM name
    // as given, that is with the words that follow it up to the first legacy switch, as a
    // front-end that split a file's name at its spaces would have given them.
    std::string romName;
    // The first word after the ROM name that is no legacy switch (handoff::legacySwitchLength());
    // empty when the name itself is refused.
    std::string word;
    // Whether that word comes after a legacy switch rather than among the ROM name's words.
    bool followsASwitch = false;
};

// Nothing when the arguments may be given to an emulator: a ROM name (or none), then only legacy
// switches, and neither the ROM name nor the machine name it gives (machineName()) reads as an
// option (handoff::readsAsOption(): "-createconfig.zip" would have today's emulator write its
// settings files into the current folder, "-listxml" list every machine). A ROM name may hold
// spaces: it is one argument, and no game's name, which the emulator then says.
std::optional<ArgumentRefusal> refuseArguments(std::span<const std::string> legacyArguments,
                                               const RomPick& pick);

// The whole command from the front-end's arguments, which refuseArguments() accepted. `config` is
// nothing when the emulator's settings could not be read: then only switches that every build
// knows are given, and a picked folder is the whole search path (romSearchPath()).
EmulatorCommand buildEmulatorCommand(std::span<const std::string> legacyArguments,
                                     const std::optional<EmulatorConfig>& config,
                                     const RomPick& pick);

} // namespace zendrix::adapter
