#pragma once

#include "launch/control_readings.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>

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

// The seven option check boxes, named after their controls.
enum class CheckBox
{
    Tweak,
    Stretch,
    Scanlines,
    Vsync,
    Tripple,
    Audiotype,
    Fmsound,
};

// What a selected "None" or "Auto" button puts into its slot: nothing when a game is started,
// a single space when the configuration is shown.
inline constexpr QStringView startGameNoneText = u"";
inline constexpr QStringView showConfigNoneText = u" ";

// Fills every slot from the readings by the switch tables. A drop-down text must equal an item
// exactly, letter case included; anything else leaves its slot empty.
SwitchSlots fillSwitchSlots(const ControlReadings& readings, QStringView noneText);

// The switch of one check box in one state (0 or 1), trailing space included; empty for any
// other state.
QString checkBoxSwitch(CheckBox box, int state);

} // namespace zendrix
