// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/switch_tables.h"

namespace zendrix {

namespace {

constexpr DropDownRow soundCardRows[] = {
    {u"0 Silence", u"-soundcard 0 "},
    {u"1 SoundBlaster", u"-soundcard 1 "},
    {u"3 Pro Audio Spectrum", u"-soundcard 3 "},
    {u"4 Ultrasound Max (CS4231 Codec)", u"-soundcard 4 "},
    {u"5 Ultrasound", u"-soundcard 5 "},
    {u"6 Windows Sound System", u"-soundcard 6 "},
    {u"7 Esoniq Soundscape", u"-soundcard 7 "},
};

constexpr DropDownRow screenModeRows[] = {
    {u"320 x 200", u"-320x200 "},   {u"320 x 240", u"-320x240 "}, {u"400 x 300", u"-400x300 "},
    {u"640 x 400", u"-640x400 "},   {u"640 x 480", u"-640x480 "}, {u"800 x 600", u"-800x600 "},
    {u"1024 x 768", u"-1024x768 "},
};

constexpr DropDownRow monitorRows[] = {
    {u"Standard PC Monitor", u"-monitor standard "},
    {u"PAL Monitor", u"-monitor pal "},
    {u"NTSC Monitor", u"-monitor ntsc "},
    {u"Arcade Monitor", u"-monitor arcade "},
};

constexpr DropDownRow sampleRateRows[] = {
    {u"8000", u"-sr 8000 "},
    {u"11025", u"-sr 11025 "},
    {u"22050", u"-sr 22050 "},
    {u"44100", u"-sr 44100 "},
};

using R = ControlReadings;
using S = SwitchSlot;
constexpr bool announces = true;
constexpr bool putsNoneText = true;

// Tried top to bottom, a later match replacing an earlier one in the same slot, so the "None"
// and "Auto" buttons come last. The stereo switch of the checked state is spelt with a capital
// S, as the emulator expects it.
// clang-format off
constexpr OptionControl optionControlTable[] = {
    {u"Soundcard",  S::SoundCard,    DropDownSwitches{&R::soundcard, soundCardRows}},
    {u"screenmode", S::ScreenMode,   DropDownSwitches{&R::screenmode, screenModeRows}},
    {u"Monitor",    S::Monitor,      DropDownSwitches{&R::monitor, monitorRows}},
    {u"Tweak",      S::Tweak,        CheckBoxSwitches{&R::tweak, u"-tweak ", u"-notweak ", announces}},
    {u"stretch",    S::Stretch,      CheckBoxSwitches{&R::stretch, u"-stretch ", u"-nostretch ", announces}},
    {u"scanlines",  S::Scanlines,    CheckBoxSwitches{&R::scanlines, u"-scanlines ", u"-noscanlines ", announces}},
    {u"vsync",      S::Vsync,        CheckBoxSwitches{&R::vsync, u"-vsync ", u"-novsync ", announces}},
    {u"tripple",    S::TripleBuffer, CheckBoxSwitches{&R::tripple, u"-triplebuffer ", u"-notriplebuffer ", announces}},
    {u"audiotype",  S::Stereo,       CheckBoxSwitches{&R::audiotype, u"-Stereo ", u"-nostereo "}},
    {u"fmsound",    S::Ym3812,       CheckBoxSwitches{&R::fmsound, u"-ym3812opl ", u"-noym3812opl "}},
    {u"samplerate", S::SampleRate,   DropDownSwitches{&R::samplerate, sampleRateRows}},
    {u"clockwise",  S::Orientation,  OptionButtonSwitch{&R::clockwise, u"-ror "}},
    {u"anticlock",  S::Orientation,  OptionButtonSwitch{&R::anticlock, u"-rol "}},
    {u"flipx",      S::Flip,         OptionButtonSwitch{&R::flipx, u"-flipx "}},
    {u"flipy",      S::Flip,         OptionButtonSwitch{&R::flipy, u"-flipy "}},
    {u"depth",      S::Depth,        OptionButtonSwitch{&R::depth, u"-depth 8 "}},
    {u"depthb",     S::Depth,        OptionButtonSwitch{&R::depthb, u"-depth 16 "}},
    {u"norot",      S::Orientation,  OptionButtonSwitch{&R::norot, {}, putsNoneText}},
    {u"autodep",    S::Depth,        OptionButtonSwitch{&R::autodep, {}, putsNoneText}},
    {u"noflip",     S::Flip,         OptionButtonSwitch{&R::noflip, {}, putsNoneText}},
};
// clang-format on

} // namespace

std::span<const OptionControl> optionControls()
{
    return optionControlTable;
}

const OptionControl* findOptionControl(QStringView name)
{
    for (const OptionControl& option : optionControlTable) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

QStringList dropDownItems(QStringView name)
{
    QStringList items;
    const OptionControl* option = findOptionControl(name);
    if (const auto* dropDown =
            option ? std::get_if<DropDownSwitches>(&option->switches) : nullptr) {
        for (const DropDownRow& row : dropDown->rows)
            items << row.itemText.toString();
    }
    return items;
}

SwitchSlots fillSwitchSlots(const ControlReadings& readings, QStringView noneText)
{
    SwitchSlots filled;
    for (const OptionControl& option : optionControlTable) {
        QString& slot = filled[option.slot];
        if (const auto* dropDown = std::get_if<DropDownSwitches>(&option.switches)) {
            for (const DropDownRow& row : dropDown->rows) {
                if (readings.*dropDown->text == row.itemText)
                    slot = row.switchText.toString();
            }
        } else if (const auto* box = std::get_if<CheckBoxSwitches>(&option.switches)) {
            const QString switchText = checkBoxSwitch(*box, readings.*box->state);
            if (!switchText.isEmpty())
                slot = switchText;
        } else if (const auto* button = std::get_if<OptionButtonSwitch>(&option.switches)) {
            if (readings.*button->selected)
                slot = (button->putsNoneText ? noneText : button->switchText).toString();
        }
    }
    return filled;
}

QString checkBoxSwitch(const CheckBoxSwitches& box, int state)
{
    if (state == 1)
        return box.checkedSwitch.toString();
    if (state == 0)
        return box.uncheckedSwitch.toString();
    return {};
}

} // namespace zendrix
