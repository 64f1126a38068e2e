// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/switch_tables.h"

namespace zendrix {

namespace {

namespace legacy = handoff::legacy;

// Each text is matched whole, its number and spelling included, and its position picks the switch.
// The leading number is not that position: "3 Pro Audio Spectrum" is item 2 and takes
// soundCards[2]. Reordering or rewording an entry changes which reading gives which switch.
constexpr QStringView soundCardItems[] = {
    u"0 Silence",
    u"1 SoundBlaster",
    u"3 Pro Audio Spectrum",
    u"4 Ultrasound Max (CS4231 Codec)",
    u"5 Ultrasound",
    u"6 Windows Sound System",
    u"7 Esoniq Soundscape",
};
constexpr QStringView screenModeItems[] = {
    u"320 x 200", u"320 x 240", u"400 x 300",  u"640 x 400",
    u"640 x 480", u"800 x 600", u"1024 x 768",
};
constexpr QStringView monitorItems[] = {
    u"Standard PC Monitor",
    u"PAL Monitor",
    u"NTSC Monitor",
    u"Arcade Monitor",
};
// Rates are compared as text, never as numbers, so "22050" matches while "22050.0" leaves the slot
// empty.
constexpr QStringView sampleRateItems[] = {u"8000", u"11025", u"22050", u"44100"};

// fillSwitchSlots() indexes the switches with an item's position, so a shorter switch list would
// be read past its end. These checks cover only the lengths; that both lists run in the same order
// has to be kept by hand.
static_assert(std::size(soundCardItems) == std::size(legacy::soundCards));
static_assert(std::size(screenModeItems) == std::size(legacy::screenModes));
static_assert(std::size(monitorItems) == std::size(legacy::monitors));
static_assert(std::size(sampleRateItems) == std::size(legacy::sampleRates));

using R = ControlReadings;
using S = SwitchSlot;
constexpr bool announces = true;
constexpr bool putsNoneText = true;

// Tried top to bottom, a later match replacing an earlier one in the same slot, so the "None"
// and "Auto" buttons come last.
// clang-format off
constexpr OptionControl optionControlTable[] = {
    {u"Soundcard",  S::SoundCard,    DropDownSwitches{&R::soundcard, soundCardItems, legacy::soundCards}},
    {u"screenmode", S::ScreenMode,   DropDownSwitches{&R::screenmode, screenModeItems, legacy::screenModes}},
    {u"Monitor",    S::Monitor,      DropDownSwitches{&R::monitor, monitorItems, legacy::monitors}},
    {u"Tweak",      S::Tweak,        CheckBoxSwitches{&R::tweak, legacy::tweak, announces}},
    {u"stretch",    S::Stretch,      CheckBoxSwitches{&R::stretch, legacy::stretch, announces}},
    {u"scanlines",  S::Scanlines,    CheckBoxSwitches{&R::scanlines, legacy::scanlines, announces}},
    {u"vsync",      S::Vsync,        CheckBoxSwitches{&R::vsync, legacy::vsync, announces}},
    {u"tripple",    S::TripleBuffer, CheckBoxSwitches{&R::tripple, legacy::tripleBuffer, announces}},
    {u"audiotype",  S::Stereo,       CheckBoxSwitches{&R::audiotype, legacy::stereo}},
    {u"fmsound",    S::Ym3812,       CheckBoxSwitches{&R::fmsound, legacy::ym3812}},
    {u"samplerate", S::SampleRate,   DropDownSwitches{&R::samplerate, sampleRateItems, legacy::sampleRates}},
    {u"clockwise",  S::Orientation,  OptionButtonSwitch{&R::clockwise, legacy::rotateRight}},
    {u"anticlock",  S::Orientation,  OptionButtonSwitch{&R::anticlock, legacy::rotateLeft}},
    {u"flipx",      S::Flip,         OptionButtonSwitch{&R::flipx, legacy::flipX}},
    {u"flipy",      S::Flip,         OptionButtonSwitch{&R::flipy, legacy::flipY}},
    {u"depth",      S::Depth,        OptionButtonSwitch{&R::depth, legacy::depth8}},
    {u"depthb",     S::Depth,        OptionButtonSwitch{&R::depthb, legacy::depth16}},
    {u"norot",      S::Orientation,  OptionButtonSwitch{&R::norot, {}, putsNoneText}},
    {u"autodep",    S::Depth,        OptionButtonSwitch{&R::autodep, {}, putsNoneText}},
    {u"noflip",     S::Flip,         OptionButtonSwitch{&R::noflip, {}, putsNoneText}},
};
// clang-format on

// A switch as its slot holds it: the contract's ASCII text and the space that ends it.
QString slotText(std::string_view switchText)
{
    // The size is passed along because a string_view need not end in a null character. An empty
    // switch text would still give a lone space, so rows without a switch rely on putsNoneText to
    // bypass this function.
    return QLatin1StringView(switchText.data(), qsizetype(switchText.size())) + u' ';
}

} // namespace

std::span<const OptionControl> optionControls()
{
    return optionControlTable;
}

// Names compare exactly, letter case included. The result points into the constant table, so it
// stays valid for the whole run and is not the caller's to delete.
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
    // An unknown name and a control of another kind both end up as nullptr here, so both give an
    // empty list.
    if (const auto* dropDown =
            option ? std::get_if<DropDownSwitches>(&option->switches) : nullptr) {
        for (const QStringView item : dropDown->items)
            items << item.toString();
    }
    return items;
}

SwitchSlots fillSwitchSlots(const ControlReadings& readings, QStringView noneText)
{
    SwitchSlots filled;
    for (const OptionControl& option : optionControlTable) {
        // Rows of one group share this slot, and a row writes only when its own reading matches,
        // so an unselected button never erases its neighbour's switch. With clockwise and norot
        // both set, norot's none text stands, its row being later.
        QString& slot = filled[option.slot];
        if (const auto* dropDown = std::get_if<DropDownSwitches>(&option.switches)) {
            // Item and switch share one index: "640 x 480" is item 4, so the slot gets
            // screenModes[4] and a space.
            for (std::size_t item = 0; item < dropDown->items.size(); ++item) {
                if (readings.*dropDown->text == dropDown->items[item])
                    slot = slotText(dropDown->switches[item]);
            }
        } else if (const auto* box = std::get_if<CheckBoxSwitches>(&option.switches)) {
            const QString switchText = checkBoxSwitch(*box, readings.*box->state);
            if (!switchText.isEmpty())
                slot = switchText;
        } else if (const auto* button = std::get_if<OptionButtonSwitch>(&option.switches)) {
            // The none text goes in as the caller gave it, without slotText(): a single space
            // stays one space instead of growing to two.
            if (readings.*button->selected)
                slot = button->putsNoneText ? noneText.toString() : slotText(button->switchText);
        }
    }
    return filled;
}

QString checkBoxSwitch(const CheckBoxSwitches& box, int state)
{
    if (state == 1)
        return slotText(box.switches.checked);
    if (state == 0)
        return slotText(box.switches.unchecked);
    return {};
}

} // namespace zendrix
