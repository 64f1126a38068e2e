// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/command_line.h"
#include "launch/control_readings.h"
#include "launch/launch_commands.h"
#include "launch/switch_tables.h"
#include "tests/support/opening_state.h"
#include "tests/support/option_tables.h"

#include <QTest>

using namespace Qt::StringLiterals;
using zendrix::ControlReadings;
using zendrix::SwitchSlot;
using zendrix::SwitchSlots;
using zendrix::testing::initialOptions;
using zendrix::testing::openingReadings;
using zendrix::testing::rowNamed;

// Checks how readings taken from the option controls become switch text in slots, and how those
// slots are joined into one option string. Most tests start from the opening state, change one
// field or a few, and compare every slot with an expected set built the same way. The text passed
// for a "none" button differs between starting a game and showing the configuration, so the slot
// tests run with both. Expected switch and message texts come partly from tables in the test
// support code, partly from literals here. The closing examples run filling and joining together.
Q_DECLARE_METATYPE(zendrix::ControlReadings)
Q_DECLARE_METATYPE(zendrix::SwitchSlot)

namespace {

// The switches of the check box of that name; nullptr when there is none.
const zendrix::CheckBoxSwitches* checkBox(const QString& name)
{
    // Two cases give nullptr: no control has that name, or the control found holds another kind of
    // switches in its variant. The pointer returned refers into the found control and is not a
    // copy, so callers test it before dereferencing.
    const zendrix::OptionControl* option = zendrix::findOptionControl(name);
    return option ? std::get_if<zendrix::CheckBoxSwitches>(&option->switches) : nullptr;
}

// The slots of the window as it opens: the seven check boxes only.
SwitchSlots initialSlots()
{
    // Slots not named below keep their default value, and the comparisons then require them to be
    // empty. Each text ends in a space because joining puts no separator of its own between slots.
    SwitchSlots expected;
    expected[SwitchSlot::Tweak] = u"-notweak "_s;
    expected[SwitchSlot::Stretch] = u"-nostretch "_s;
    expected[SwitchSlot::Scanlines] = u"-noscanlines "_s;
    expected[SwitchSlot::Vsync] = u"-novsync "_s;
    expected[SwitchSlot::TripleBuffer] = u"-triplebuffer "_s;
    expected[SwitchSlot::Stereo] = u"-nostereo "_s;
    expected[SwitchSlot::Ym3812] = u"-noym3812opl "_s;
    return expected;
}

// Field and Value are deduced separately, so a literal such as 1 or true can be passed for any
// field it converts to. The readings are built afresh on each call, which keeps one row's change
// out of the next: readingsWith(&R::tweak, 1) differs from the opening state in tweak alone.
template <typename Field, typename Value>
ControlReadings readingsWith(Field ControlReadings::*field, Value value)
{
    ControlReadings readings = openingReadings();
    readings.*field = value;
    return readings;
}

// Comparing every slot, not just the changed one, also catches text that lands in the wrong slot.
// A failing QCOMPARE returns from this helper only, so by default the calling test carries on with
// its next statement.
void compareAllSlots(const SwitchSlots& actual, const SwitchSlots& expected)
{
    for (std::size_t index = 0; index < zendrix::switchSlotCount; ++index) {
        // The cast relies on the enumerators running from 0 to switchSlotCount - 1 without gaps.
        const auto slot = static_cast<SwitchSlot>(index);
        QCOMPARE(actual[slot], expected[slot]);
    }
}

} // namespace

// Qt Test runs the private slots as tests and pairs each with the slot of the same name plus
// "_data", which supplies its rows. Renaming one of a pair means renaming the other, or the test
// loses its data.
class SwitchTablesTest : public QObject
{
    Q_OBJECT

private slots:
    void fillsOneSlotFromOneControl_data();
    void fillsOneSlotFromOneControl();
    void initialStateGivesTheCheckBoxSwitchesOnly_data();
    void initialStateGivesTheCheckBoxSwitchesOnly();
    void laterButtonOfAGroupWins();
    void checkBoxSwitch_data();
    void checkBoxSwitch();
    void optionMessage_data();
    void optionMessage();
    void joinsSlotsInLaunchOrder();
    void workedExamples_data();
    void workedExamples();
};

// Each row changes one control from the opening state and names the one slot that changes, as
// "Start Game" and as "Show Config" fill it; every other slot must stay as it opens.
void SwitchTablesTest::fillsOneSlotFromOneControl_data()
{
    // The values streamed into a row must follow the order and exact types of these columns, and
    // QFETCH later looks them up by these names.
    QTest::addColumn<ControlReadings>("readings");
    QTest::addColumn<SwitchSlot>("slot");
    QTest::addColumn<QString>("startGameText");
    QTest::addColumn<QString>("showConfigText");

    // A picked item gives the same text in both modes, so one switchText fills both expected
    // columns. The item text goes in as an argument to "%s" and not as the format, so a percent
    // sign in it would do no harm.
    const auto dropDownRow = [](QString ControlReadings::*field, SwitchSlot slot,
                                const QString& text, const QString& switchText) {
        QTest::addRow("%s", qPrintable(u"drop-down \""_s + text + u"\""_s))
            << readingsWith(field, text) << slot << switchText << switchText;
    };
    // Text that matches no item leaves its slot empty in both modes. This differs from a selected
    // "none" button, which puts a space in the slot when the configuration is shown.
    const auto missRow = [](const char* name, QString ControlReadings::*field, SwitchSlot slot,
                            const QString& text) {
        QTest::addRow("%s", name) << readingsWith(field, text) << slot << QString() << QString();
    };

    using R = ControlReadings;
    // Pointers to members let one loop set a different reading for each box while the table ties
    // that reading to the slot it should fill.
    struct DropDownField
    {
        const char* box;
        QString ControlReadings::*text;
        SwitchSlot slot;
    };
    const DropDownField dropDowns[] = {
        {"Soundcard", &R::soundcard, SwitchSlot::SoundCard},
        {"screenmode", &R::screenmode, SwitchSlot::ScreenMode},
        {"Monitor", &R::monitor, SwitchSlot::Monitor},
        {"samplerate", &R::samplerate, SwitchSlot::SampleRate},
    };
    // Rows are made from the items in the support table, so an item added there is tested here
    // without a new line.
    for (const DropDownField& dropDown : dropDowns) {
        const auto& box = rowNamed(zendrix::testing::dropDownBoxes, dropDown.box);
        for (const zendrix::testing::DropDownItem& item : box.items)
            dropDownRow(dropDown.text, dropDown.slot, item.text, item.switchText);
    }

    missRow("soundcard before a pick", &R::soundcard, SwitchSlot::SoundCard, QString());
    missRow("soundcard 2 has no row", &R::soundcard, SwitchSlot::SoundCard, u"2 Gravis"_s);
    missRow("screenmode initial text", &R::screenmode, SwitchSlot::ScreenMode,
            u"[Please select one]"_s);
    // Matching is exact, with no trimming and no case folding. "640 x 480" selects a mode, while
    // "640x480", the same text with a space before or after it, and a capital X as in "320 X 200"
    // all find nothing.
    missRow("screenmode spelt as its switch", &R::screenmode, SwitchSlot::ScreenMode, u"640x480"_s);
    missRow("screenmode with a trailing space", &R::screenmode, SwitchSlot::ScreenMode,
            u"640 x 480 "_s);
    missRow("screenmode with a leading space", &R::screenmode, SwitchSlot::ScreenMode,
            u" 640 x 480"_s);
    missRow("screenmode with a capital X", &R::screenmode, SwitchSlot::ScreenMode, u"320 X 200"_s);
    missRow("screenmode typed empty", &R::screenmode, SwitchSlot::ScreenMode, QString());
    missRow("monitor initial text", &R::monitor, SwitchSlot::Monitor, u"Select Type"_s);
    missRow("monitor in lower case", &R::monitor, SwitchSlot::Monitor, u"pal monitor"_s);
    missRow("samplerate initial text", &R::samplerate, SwitchSlot::SampleRate, u"[Select]"_s);
    missRow("samplerate with a trailing space", &R::samplerate, SwitchSlot::SampleRate,
            u"22050 "_s);
    missRow("samplerate not an item", &R::samplerate, SwitchSlot::SampleRate, u"48000"_s);

    struct CheckBoxField
    {
        const char* name;
        int ControlReadings::*state;
        SwitchSlot slot;
    };
    const CheckBoxField checkBoxes[] = {
        {"Tweak", &R::tweak, SwitchSlot::Tweak},
        {"stretch", &R::stretch, SwitchSlot::Stretch},
        {"scanlines", &R::scanlines, SwitchSlot::Scanlines},
        {"vsync", &R::vsync, SwitchSlot::Vsync},
        {"tripple", &R::tripple, SwitchSlot::TripleBuffer},
        {"audiotype", &R::audiotype, SwitchSlot::Stereo},
        {"fmsound", &R::fmsound, SwitchSlot::Ym3812},
    };
    // Both states get a row, since an unchecked box also writes its own switch: with vsync at 0
    // the slot holds "-novsync ", it is not left empty.
    for (const CheckBoxField& box : checkBoxes) {
        const auto& switches = rowNamed(zendrix::testing::checkBoxSwitches, box.name);
        QTest::addRow("%s checked", box.name) << readingsWith(box.state, 1) << box.slot
                                              << switches.checkedSwitch << switches.checkedSwitch;
        QTest::addRow("%s unchecked", box.name)
            << readingsWith(box.state, 0) << box.slot << switches.uncheckedSwitch
            << switches.uncheckedSwitch;
    }

    // Two expected texts are needed because the last button of each group takes the text passed by
    // the caller: norot gives an empty slot for a game start and " " for the configuration. The
    // row after the loop selects no button and expects an empty slot in both modes, so that text
    // comes from a selected button and not from the lack of one.
    struct ButtonCase
    {
        const char* name;
        bool ControlReadings::*button;
        SwitchSlot slot;
        QString startGameText;
        QString showConfigText;
    };
    const ButtonCase buttons[] = {
        {"clockwise", &R::clockwise, SwitchSlot::Orientation, u"-ror "_s, u"-ror "_s},
        {"anticlock", &R::anticlock, SwitchSlot::Orientation, u"-rol "_s, u"-rol "_s},
        {"norot", &R::norot, SwitchSlot::Orientation, QString(), u" "_s},
        {"flipx", &R::flipx, SwitchSlot::Flip, u"-flipx "_s, u"-flipx "_s},
        {"flipy", &R::flipy, SwitchSlot::Flip, u"-flipy "_s, u"-flipy "_s},
        {"noflip", &R::noflip, SwitchSlot::Flip, QString(), u" "_s},
        {"depth", &R::depth, SwitchSlot::Depth, u"-depth 8 "_s, u"-depth 8 "_s},
        {"depthb", &R::depthb, SwitchSlot::Depth, u"-depth 16 "_s, u"-depth 16 "_s},
        {"autodep", &R::autodep, SwitchSlot::Depth, QString(), u" "_s},
    };
    for (const ButtonCase& button : buttons) {
        QTest::addRow("%s selected", button.name)
            << readingsWith(button.button, true) << button.slot << button.startGameText
            << button.showConfigText;
    }
    // Buttons that add nothing to the command line: the "Controls" group has no table.
    QTest::addRow("Orientation with no button selected")
        << openingReadings() << SwitchSlot::Orientation << QString() << QString();
}

void SwitchTablesTest::fillsOneSlotFromOneControl()
{
    QFETCH(ControlReadings, readings);
    QFETCH(SwitchSlot, slot);
    QFETCH(QString, startGameText);
    QFETCH(QString, showConfigText);

    // The same object serves both comparisons. The second assignment overwrites the slot set by
    // the first, so nothing carries over from one mode to the other.
    SwitchSlots expected = initialSlots();
    expected[slot] = startGameText;
    compareAllSlots(zendrix::fillSwitchSlots(readings, zendrix::startGameNoneText), expected);
    expected[slot] = showConfigText;
    compareAllSlots(zendrix::fillSwitchSlots(readings, zendrix::showConfigNoneText), expected);
}

void SwitchTablesTest::initialStateGivesTheCheckBoxSwitchesOnly_data()
{
    QTest::addColumn<QString>("noneText");
    // The column holds QString, and QFETCH asks for that exact type, hence the conversion.
    QTest::addRow("Start Game") << zendrix::startGameNoneText.toString();
    QTest::addRow("Show Config") << zendrix::showConfigNoneText.toString();
}

void SwitchTablesTest::initialStateGivesTheCheckBoxSwitchesOnly()
{
    QFETCH(QString, noneText);
    // No rotation, flip or depth button is selected in the opening readings, so the "none" text is
    // never used and both rows expect identical slots.
    compareAllSlots(zendrix::fillSwitchSlots(openingReadings(), noneText), initialSlots());
}

// The window never selects two buttons of a group; if the readings did, the rows are tried in
// their fixed order and the "None" and "Auto" rows come last.
void SwitchTablesTest::laterButtonOfAGroupWins()
{
    // Two groups are tested at once. With clockwise and norot both set, the norot row comes later
    // and leaves " " in place of "-ror "; with flipx and flipy set, "-flipy " replaces "-flipx ".
    ControlReadings readings = openingReadings();
    readings.clockwise = true;
    readings.norot = true;
    readings.flipx = true;
    readings.flipy = true;
    const SwitchSlots filled = zendrix::fillSwitchSlots(readings, zendrix::showConfigNoneText);
    QCOMPARE(filled[SwitchSlot::Orientation], u" "_s);
    QCOMPARE(filled[SwitchSlot::Flip], u"-flipy "_s);
}

void SwitchTablesTest::checkBoxSwitch_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("switchText");

    for (const zendrix::testing::CheckBoxSwitches& box : zendrix::testing::checkBoxSwitches) {
        const QString name = QString::fromLatin1(box.name);
        QTest::addRow("%s 1", box.name) << name << 1 << box.checkedSwitch;
        QTest::addRow("%s 0", box.name) << name << 0 << box.uncheckedSwitch;
    }
    // Qt::Checked is 2: a reading that was not turned into 0 or 1 matches no row.
    QTest::addRow("Tweak 2") << u"Tweak"_s << 2 << QString();
    // A negative state matches nothing either: the state is compared with 0 and 1, not treated as
    // true when nonzero.
    QTest::addRow("tripple -1") << u"tripple"_s << -1 << QString();
}

void SwitchTablesTest::checkBoxSwitch()
{
    QFETCH(QString, box);
    QFETCH(int, state);
    QFETCH(QString, switchText);
    const zendrix::CheckBoxSwitches* switches = checkBox(box);
    // The lookup must succeed before the dereference below; on failure the test stops here and
    // prints the name that was not found.
    QVERIFY2(switches, qPrintable(box));
    QCOMPARE(zendrix::checkBoxSwitch(*switches, state), switchText);
}

void SwitchTablesTest::optionMessage_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("message");

    for (const zendrix::testing::CheckBoxMessages& box : zendrix::testing::checkBoxMessages) {
        const QString name = QString::fromLatin1(box.name);
        QTest::addRow("%s checked", box.name) << name << 1 << box.nowChecked;
        QTest::addRow("%s unchecked", box.name) << name << 0 << box.nowUnchecked;
    }
    // As with the switches, a state other than 0 or 1 yields empty text and not the message of a
    // neighbouring state.
    QTest::addRow("state 2") << u"vsync"_s << 2 << QString();
}

void SwitchTablesTest::optionMessage()
{
    QFETCH(QString, box);
    QFETCH(int, state);
    QFETCH(QString, message);
    const zendrix::CheckBoxSwitches* switches = checkBox(box);
    QVERIFY2(switches, qPrintable(box));
    QCOMPARE(zendrix::optionMessage(*switches, state), message);
}

void SwitchTablesTest::joinsSlotsInLaunchOrder()
{
    // Each slot holds its own name, so the joined text shows the order and that every slot
    // is taken exactly once.
    const std::pair<SwitchSlot, QString> names[] = {
        {SwitchSlot::SoundCard, u"soundcard "_s},
        {SwitchSlot::ScreenMode, u"screenmode "_s},
        {SwitchSlot::Monitor, u"monitor "_s},
        {SwitchSlot::Tweak, u"tweak "_s},
        {SwitchSlot::Stretch, u"stretch "_s},
        {SwitchSlot::Scanlines, u"scanlines "_s},
        {SwitchSlot::Vsync, u"vsync "_s},
        {SwitchSlot::TripleBuffer, u"triple "_s},
        {SwitchSlot::Stereo, u"stereo "_s},
        {SwitchSlot::Ym3812, u"ym3812 "_s},
        {SwitchSlot::SampleRate, u"samplerate "_s},
        {SwitchSlot::Orientation, u"orientation "_s},
        {SwitchSlot::Flip, u"flip "_s},
        {SwitchSlot::Depth, u"depth "_s},
    };
    // The array above is deliberately not in launch order, so joining in its order would fail:
    // "soundcard " is listed first but has to come out sixth, after "triple ".
    SwitchSlots named;
    for (const auto& [slot, name] : names)
        named[slot] = name;
    QCOMPARE(zendrix::joinOptionString(named),
             u"tweak scanlines stretch vsync triple soundcard stereo samplerate ym3812 "
             u"screenmode monitor orientation flip depth "_s);
    // Empty slots add nothing, not even a space, so fourteen unset slots join to an empty string.
    QCOMPARE(zendrix::joinOptionString(SwitchSlots()), QString());
}

void SwitchTablesTest::workedExamples_data()
{
    QTest::addColumn<ControlReadings>("readings");
    QTest::addColumn<QString>("optionString");

    QTest::addRow("as the window opens") << openingReadings() << initialOptions;

    // Fields left alone keep their opening value, so stretch, scanlines, vsync, audiotype and
    // fmsound still add their "-no..." switches. No monitor is picked, so nothing stands between
    // "-640x480 " and "-ror ". The texts follow launch order, not the order of these assignments:
    // the sound card is set before the sample rate, yet "-nostereo " comes between them.
    ControlReadings chosen = openingReadings();
    chosen.tweak = 1;
    chosen.tripple = 1;
    chosen.soundcard = u"1 SoundBlaster"_s;
    chosen.samplerate = u"22050"_s;
    chosen.screenmode = u"640 x 480"_s;
    chosen.clockwise = true;
    chosen.flipx = true;
    chosen.depthb = true;
    QTest::addRow("options chosen")
        << chosen
        << u"-tweak -noscanlines -nostretch -novsync -triplebuffer -soundcard 1 -nostereo "
           u"-sr 22050 -noym3812opl -640x480 -ror -flipx -depth 16 "_s;
}

// Filling and joining are run as one chain with the game-start text, so a wrong table row, a wrong
// slot or a wrong order would each show up in the final string.
void SwitchTablesTest::workedExamples()
{
    QFETCH(ControlReadings, readings);
    QFETCH(QString, optionString);
    QCOMPARE(
        zendrix::joinOptionString(zendrix::fillSwitchSlots(readings, zendrix::startGameNoneText)),
        optionString);
}

// The test needs no window or display, as the readings are plain values; this main creates only a
// core application. The moc output is included below because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_GUILESS_MAIN(SwitchTablesTest)
#include "tst_switch_tables.moc"
