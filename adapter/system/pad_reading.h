// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "adapter/core/pad_defaults.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zendrix::adapter {

// The joysticks that SDL knows as game controllers now (its own mapping database and
// SDL_GAMECONTROLLERCONFIG, as the front-end's window reads them), in SDL's order of joysticks,
// with their Back and Start. SDL is loaded here, not linked, and let go again before this
// returns; none when it cannot be loaded or started. Takes no signal meant for this process:
// it may run on a thread of its own while the main thread waits for something else.
std::vector<PadButtons> readPads();

// The controller-defaults file, written in a private folder of its own under the user's runtime
// folder (XDG_RUNTIME_DIR/zendrix, else the temporary folder), and removed with that folder when
// this goes.
class ControllerDefaultsFile
{
public:
    // Nothing when it cannot be written.
    static std::optional<ControllerDefaultsFile> write(const std::string& text);
    ControllerDefaultsFile(ControllerDefaultsFile&& other) noexcept;
    ControllerDefaultsFile& operator=(ControllerDefaultsFile&&) = delete;
    ControllerDefaultsFile(const ControllerDefaultsFile&) = delete;
    ControllerDefaultsFile& operator=(const ControllerDefaultsFile&) = delete;
    ~ControllerDefaultsFile();

    // What to give the emulator: -ctrlr NAME -ctrlrpath FOLDER.
    std::vector<std::string> arguments() const;

private:
    explicit ControllerDefaultsFile(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    std::filesystem::path m_folder;
};

} // namespace zendrix::adapter
