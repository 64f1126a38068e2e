// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "adapter/core/switch_translation.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zendrix::adapter {

// What the emulator's -showconfig says of the build and of the user's settings: the same text as
// its mame.ini, one "name value" line per option, "#" starting a comment line. One probe serves
// both needs: the options listed are the ones this build knows (-showusage lists no more but
// its commands), and the values are those of the user's own settings files.
struct EmulatorConfig
{
    OptionNames options;
    // The ROM search path as configured, folders separated by ";" and "$HOME" and the like left
    // for the emulator to expand; nothing when the text has no rompath line.
    std::optional<std::string> romPath;
    // The controller file the person's settings name (ctrlr); empty for none.
    std::string controller;
    // The folder where the emulator saves its snapshots (snapshot_directory), as configured, and
    // once read by readConfigAnswer() with its variables expanded; nothing without such a line.
    std::optional<std::string> snapshotFolder;
};

// A value with spaces comes in double quotes, which are removed.
EmulatorConfig parseShowConfig(std::string_view configText);

// The value of an environment variable by its name; nothing when it is not set.
using VariableLookup = std::function<std::optional<std::string>(const std::string&)>;

// A search path with the variables expanded, as the emulator expands those of its settings
// files but not those of its command line: in each folder of the ";"-separated list, "$NAME"
// and "${NAME}" become the variable's value (nothing when it is not set), and a "~" that is
// the whole folder or is followed by "/" becomes $HOME.
std::string expandSearchPath(std::string_view searchPath, const VariableLookup& variable);

// What one -showconfig tells of the emulator. Every present-day build lists its core options,
// the search path among them; an emulator of the legacy switches refuses the switch or answers
// with something else.
struct ConfigProbe
{
    // Its settings with the search path's variables expanded, when it listed today's core
    // options.
    std::optional<EmulatorConfig> config;
    // It refused -showconfig or listed no core option: an emulator of the legacy switches.
    bool legacy = false;
    // What the user should know, as one line for standard error; empty when all is well.
    std::string notice;
};

// `answer` is what `emulator -showconfig` wrote, nothing when it could not be read (it did not
// end in time, wrote too much, could not be started).
ConfigProbe readConfigAnswer(const std::string& emulator, const std::optional<std::string>& answer,
                             const VariableLookup& variable);

// The snapshot folder as the emulator that runs in `workingFolder` (an absolute path) finds it:
// `configured` as it is when absolute, else inside `workingFolder`; nothing for no folder.
std::optional<std::string> snapshotFolderPath(const std::optional<std::string>& configured,
                                              std::string_view workingFolder);

// The folders of a ";"-separated search path, in order, empty ones left out; none for nothing.
std::vector<std::string> searchPathFolders(const std::optional<std::string>& searchPath);

} // namespace zendrix::adapter
