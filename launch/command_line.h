// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "launch/control_readings.h"
#include "launch/switch_tables.h"

#include <QString>
#include <QStringList>

#include <array>

namespace zendrix {

// The order in which the slots are joined into the option string.
inline constexpr std::array<SwitchSlot, switchSlotCount> launchOrder = {
    SwitchSlot::Tweak,        SwitchSlot::Scanlines,  SwitchSlot::Stretch, SwitchSlot::Vsync,
    SwitchSlot::TripleBuffer, SwitchSlot::SoundCard,  SwitchSlot::Stereo,  SwitchSlot::SampleRate,
    SwitchSlot::Ym3812,       SwitchSlot::ScreenMode, SwitchSlot::Monitor, SwitchSlot::Orientation,
    SwitchSlot::Flip,         SwitchSlot::Depth,
};
// zendrix-mame tells an argument list without a ROM name by its first switch
// (handoff::legacy::firstSwitches, the Tweak box's, which gives one in both states).
static_assert(launchOrder.front() == SwitchSlot::Tweak);

// The ROM file name less its last four characters, whatever they are, by the rule zendrix-mame
// shares (handoff/mame_handoff.h). Characters are Unicode code points, so a pair of surrogates
// counts as one and is never split, and a stray byte of a name that is not valid UTF-8
// (names/name_codec.h) counts as one. A name of fewer than four characters cannot be cut and is
// returned whole.
QString cutRomName(const QString& romFileName);

// The slots joined in launch order with nothing in between: each switch brings its own space.
QString joinOptionString(const SwitchSlots& switchSlots);

// Executable name, one space, ROM name, one space, option string; no folder, no quotes.
QString assembleCommandLine(const QString& executableName, const QString& romName,
                            const QString& optionString);

// The arguments that "Start Game" gives the executable, the words of its command line after the
// executable name: the ROM name as one argument, spaces and all (none when it is empty), then each
// word of the option string; a "None" or "Auto" choice adds nothing.
QStringList startGameArguments(const ControlReadings& readings);

// The command line that "Show Config" shows: a "None" or "Auto" choice adds one space. A ROM
// file name shorter than four characters is kept whole, as "Start Game" keeps it.
QString showConfigCommandLine(const ControlReadings& readings);

} // namespace zendrix
