// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "adapter/core/emulator_config.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zendrix::adapter {

// One joystick that SDL knows as a game controller, as the emulator will count it: `joystick`
// is SDL's index of joysticks (from 0), whose order the emulator's joysticks follow, and
// `back` and `start` are the joystick buttons (SDL's index, from 0) that the controller's
// mapping gives to Back and Start; nothing when it gives them to none, or to an axis or a hat.
struct PadButtons
{
    int joystick = 0;
    std::optional<int> back;
    std::optional<int> start;
};

// Back and Start of one of SDL's mapping strings ("GUID,name,a:b0,...,back:b6,start:b7,...").
// `joystick` is the joystick's index.
PadButtons padButtonsOfMapping(std::string_view mapping, int joystick);

// Whether the kernel's list of input devices (/proc/bus/input/devices) holds one that may be a
// joystick: one that a joystick handler ("jsN") serves, or whose keys include a joystick's or a
// pad's buttons (BTN_JOYSTICK to BTN_THUMBR), as SDL looks for them. Without one SDL would find
// no pad, and is not loaded.
bool listsAJoystick(std::string_view inputDevices);

// The most pads given defaults: the emulator's players with a coin and a Start of their own.
inline constexpr int padPlayerLimit = 8;

// The emulator's controller-defaults file (a "ctrlr" file) that gives each pad's Back as that
// player's coin, its Start as that player's Start and both held together as the user interface's
// cancel, as Esc is, each beside the keyboard's default, which keeps working. The player is the
// joystick's number (index + 1), as the emulator gives a joystick's stick and fire buttons to
// that player; joysticks past padPlayerLimit get nothing. Nothing when no pad has a Back or a
// Start to give.
std::optional<std::string> controllerDefaults(std::span<const PadButtons> pads);

// The name the controller-defaults file is given to the emulator by (-ctrlr NAME): its file is
// NAME.cfg in the folder given as -ctrlrpath.
inline constexpr std::string_view controllerDefaultsName = "zendrix-pads";

// Whether the emulator is to be given controller defaults: it lists -ctrlr and -ctrlrpath and
// the person's own settings name no controller file, which would be theirs and win.
bool takesControllerDefaults(const EmulatorConfig& config);

} // namespace zendrix::adapter
