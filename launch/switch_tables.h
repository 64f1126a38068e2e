// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "launch/control_readings.h"

#include "handoff/mame_handoff.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <variant>

namespace zendrix {

// One text per option control or option group. Each holds the switch chosen for its control,
// trailing space included, or nothing.
enum class SwitchSlot
{
    SoundCard,
    ScreenMode,
    Monitor,
    Tweak,
    Stretch,
    Scanlines,
    Vsync,
    TripleBuffer,
    Stereo,
    Ym3812,
    SampleRate,
    Orientation,
    Flip,
    Depth,
};

inline constexpr std::size_t switchSlotCount = 14;
static_assert(static_cast<std::size_t>(SwitchSlot::Depth) + 1 == switchSlotCount,
              "switchSlotCount must count every SwitchSlot, and Depth must stay the last");

// The fourteen slots of one button press; they live only while that press is handled.
class SwitchSlots
{
public:
    QString& operator[](SwitchSlot slot) { return m_texts[static_cast<std::size_t>(slot)]; }
    const QString& operator[](SwitchSlot slot) const
    {
        return m_texts[static_cast<std::size_t>(slot)];
    }

private:
    std::array<QString, switchSlotCount> m_texts;
};

// The switches themselves are the hand-off contract's (handoff::legacy): the adapter takes those
// and no others, so the tables name them rather than spell them again. A switch text here lacks
// the space that ends it in its slot.

// A drop-down box: its items, in the order it lists them, and the switch that each selects, item
// for item.
struct DropDownSwitches
{
    QString ControlReadings::*text;
    std::span<const QStringView> items;
    std::span<const std::string_view> switches;
};

// A check box: one switch for each state.
struct CheckBoxSwitches
{
    int ControlReadings::*state;
    handoff::legacy::StateSwitches switches;
    bool announces = false; // a toggle shows the switch of the new state
};

// An option button: its switch when it is the selected one of its group.
struct OptionButtonSwitch
{
    bool ControlReadings::*selected;
    std::string_view switchText;
    bool putsNoneText = false; // "None" and "Auto" buttons: the caller's none text instead
};

// One option control of the window: its name there, the slot it fills, and by its kind the
// field of the readings it gives and the switches that reading selects.
struct OptionControl
{
    QStringView name;
    SwitchSlot slot;
    std::variant<DropDownSwitches, CheckBoxSwitches, OptionButtonSwitch> switches;
};

// Every option control, in the order the switch tables are tried.
std::span<const OptionControl> optionControls();

// The option control of that name; nullptr when there is none.
const OptionControl* findOptionControl(QStringView name);

// The items of the drop-down box of that name, in order; empty when it has no switch table.
QStringList dropDownItems(QStringView name);

// What a selected "None" or "Auto" button puts into its slot: nothing when a game is started,
// a single space when the configuration is shown.
inline constexpr QStringView startGameNoneText = u"";
inline constexpr QStringView showConfigNoneText = u" ";

// Fills every slot from the readings by the switch tables. A drop-down text must equal an item
// exactly, letter case included; anything else leaves its slot empty.
SwitchSlots fillSwitchSlots(const ControlReadings& readings, QStringView noneText);

// The switch of a check box in one state (0 or 1), trailing space included; empty for any
// other state.
QString checkBoxSwitch(const CheckBoxSwitches& box, int state);

} // namespace zendrix
