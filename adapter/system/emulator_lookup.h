// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "handoff/mame_handoff.h"

#include <filesystem>
#include <optional>
#include <string>

namespace zendrix::adapter {

// What the search for the real emulator starts from; main() fills it from the environment.
struct EmulatorSearch
{
    // The emulator family the adapter speaks for: the variable that names the emulator, the
    // name looked for on PATH, the adapter's own name.
    const handoff::EmulatorFamily* family = &handoff::mame;
    // The value of the family's variable (ZENDRIX_MAME) when it is set and not empty: the
    // emulator's path, used as is.
    std::optional<std::string> overridePath;
    // The value of PATH; empty when unset.
    std::string searchPath;
    // This program's own file, which is never taken for the emulator, even through a link.
    std::filesystem::path self;
    // Where the emulator is looked for when no folder of PATH holds one.
    std::filesystem::path fallback;
};

struct EmulatorLookup
{
    // Empty when no emulator was found.
    std::string emulatorPath;
    // Why none was found, in words that can follow "The emulator cannot be found: "; or, with
    // `cannotStart`, the system's reason why the emulator found cannot be started.
    std::string problem;
    // The override names something that is there but is no program this user may run, such as
    // a file without the right to run or a folder: found, and yet it cannot be started, as a
    // shell tells apart with status 126.
    bool cannotStart = false;
};

// The override when it names an executable file other than this program (when it names
// something else that is there, that with `cannotStart`); otherwise the first file of the
// family's searched name ("mame") in the folders of PATH that is an executable file and not this
// program, then the fallback on the same terms. An empty entry of PATH stands for the current
// folder, as it does for the shell.
EmulatorLookup findEmulator(const EmulatorSearch& search);

} // namespace zendrix::adapter
