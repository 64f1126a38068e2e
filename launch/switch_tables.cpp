#include "launch/switch_tables.h"

#include <span>

namespace zendrix {

namespace {

struct DropDownRow
{
    QStringView itemText;
    QStringView switchText;
};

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

struct DropDownTable
{
    QString ControlReadings::*text;
    SwitchSlot slot;
    std::span<const DropDownRow> rows;
};

constexpr DropDownTable dropDownTables[] = {
    {&ControlReadings::soundcard, SwitchSlot::SoundCard, soundCardRows},
    {&ControlReadings::screenmode, SwitchSlot::ScreenMode, screenModeRows},
    {&ControlReadings::monitor, SwitchSlot::Monitor, monitorRows},
    {&ControlReadings::samplerate, SwitchSlot::SampleRate, sampleRateRows},
};

struct CheckBoxRow
{
    CheckBox box;
    int ControlReadings::*state;
    SwitchSlot slot;
    QStringView checkedSwitch;
    QStringView uncheckedSwitch;
};

// The stereo switch of the checked state is spelt with a capital S, as the emulator expects it.
constexpr CheckBoxRow checkBoxRows[] = {
    {CheckBox::Tweak, &ControlReadings::tweak, SwitchSlot::Tweak, u"-tweak ", u"-notweak "},
    {CheckBox::Stretch, &ControlReadings::stretch, SwitchSlot::Stretch, u"-stretch ",
     u"-nostretch "},
    {CheckBox::Scanlines, &ControlReadings::scanlines, SwitchSlot::Scanlines, u"-scanlines ",
     u"-noscanlines "},
    {CheckBox::Vsync, &ControlReadings::vsync, SwitchSlot::Vsync, u"-vsync ", u"-novsync "},
    {CheckBox::Tripple, &ControlReadings::tripple, SwitchSlot::TripleBuffer, u"-triplebuffer ",
     u"-notriplebuffer "},
    {CheckBox::Audiotype, &ControlReadings::audiotype, SwitchSlot::Stereo, u"-Stereo ",
     u"-nostereo "},
    {CheckBox::Fmsound, &ControlReadings::fmsound, SwitchSlot::Ym3812, u"-ym3812opl ",
     u"-noym3812opl "},
};

struct OptionButtonRow
{
    bool ControlReadings::*button;
    SwitchSlot slot;
    QStringView switchText;
    bool putsNoneText = false; // "None" and "Auto" buttons: the caller's none text
};

// Tried top to bottom, a later match replacing an earlier one in the same slot, so the "None"
// and "Auto" rows come last.
constexpr OptionButtonRow optionButtonRows[] = {
    {&ControlReadings::clockwise, SwitchSlot::Orientation, u"-ror "},
    {&ControlReadings::anticlock, SwitchSlot::Orientation, u"-rol "},
    {&ControlReadings::flipx, SwitchSlot::Flip, u"-flipx "},
    {&ControlReadings::flipy, SwitchSlot::Flip, u"-flipy "},
    {&ControlReadings::depth, SwitchSlot::Depth, u"-depth 8 "},
    {&ControlReadings::depthb, SwitchSlot::Depth, u"-depth 16 "},
    {&ControlReadings::norot, SwitchSlot::Orientation, {}, true},
    {&ControlReadings::autodep, SwitchSlot::Depth, {}, true},
    {&ControlReadings::noflip, SwitchSlot::Flip, {}, true},
};

QStringView switchForState(const CheckBoxRow& row, int state)
{
    if (state == 1)
        return row.checkedSwitch;
    if (state == 0)
        return row.uncheckedSwitch;
    return {};
}

} // namespace

SwitchSlots fillSwitchSlots(const ControlReadings& readings, QStringView noneText)
{
    SwitchSlots filled;
    for (const DropDownTable& table : dropDownTables) {
        const QString& text = readings.*table.text;
        for (const DropDownRow& row : table.rows) {
            if (text == row.itemText)
                filled[table.slot] = row.switchText.toString();
        }
    }
    for (const CheckBoxRow& row : checkBoxRows) {
        const QStringView switchText = switchForState(row, readings.*row.state);
        if (!switchText.isEmpty())
            filled[row.slot] = switchText.toString();
    }
    for (const OptionButtonRow& row : optionButtonRows) {
        if (readings.*row.button)
            filled[row.slot] = (row.putsNoneText ? noneText : row.switchText).toString();
    }
    return filled;
}

QString checkBoxSwitch(CheckBox box, int state)
{
    for (const CheckBoxRow& row : checkBoxRows) {
        if (row.box == box)
            return switchForState(row, state).toString();
    }
    return {};
}

} // namespace zendrix
