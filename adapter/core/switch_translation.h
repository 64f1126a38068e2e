// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace zendrix::adapter {

// The options one build of the emulator knows, by name without the leading dash. The emulator
// accepts the "no" form of a boolean option without listing it, so only the plain name is held.
using OptionNames = std::set<std::string, std::less<>>;

// The front-end's arguments: the ROM name first, then the switches.
struct LegacyCommand
{
    // Empty when the front-end had none: a ROM file name of exactly four characters leaves an
    // empty ROM name, which adds no argument.
    std::string romName;
    std::vector<std::string> switches;
};

// The first argument is the ROM name whatever it looks like ("-640x480" or "-sr" included),
// unless it is one of handoff::legacy::firstSwitches ("-tweak", "-notweak") in any letter case:
// the front-end's switches always begin with one of them, so then there was no ROM name.
LegacyCommand splitLegacyArguments(std::span<const std::string> legacyArguments);

// Turns the front-end's legacy switches into switches of today's emulator. A legacy switch whose
// replacement needs an option that `knownOptions` lacks is dropped, together with its value; so
// is anything the translation table does not know, which never reaches the emulator (the adapter
// refuses such arguments before, emulator_command.h).
std::vector<std::string> translateSwitches(std::span<const std::string> legacySwitches,
                                           const OptionNames& knownOptions);

} // namespace zendrix::adapter
