// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/core/emulator_config.h"
#include "adapter/core/pad_defaults.h"

#include <QTest>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using zendrix::adapter::PadButtons;

namespace {

// Mappings as SDL's own database (2.26) has them for Linux.
constexpr char xbox360[] =
    "030000005e0400008e02000047010000,Atari Xbox 360 Game Controller,a:b0,b:b1,back:b6,"
    "dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b8,leftshoulder:b4,leftstick:b9,"
    "lefttrigger:a2,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b10,righttrigger:a5,rightx:a3,"
    "righty:a4,start:b7,x:b2,y:b3,";
constexpr char logitechDualAction[] =
    "030000006d04000016c2000010010000,Logitech Dual Action,a:b1,b:b2,back:b8,dpdown:h0.4,"
    "dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,"
    "lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b0,"
    "y:b3,";
constexpr char switchPro[] =
    "030000007e0500000920000011810000,Nintendo Switch Pro Controller,a:b1,b:b0,back:b9,"
    "dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b11,leftshoulder:b5,leftstick:b12,"
    "lefttrigger:b7,leftx:a0,lefty:a1,misc1:b4,rightshoulder:b6,rightstick:b13,righttrigger:b8,"
    "rightx:a2,righty:a3,start:b10,x:b2,y:b3,hint:SDL_GAMECONTROLLER_USE_BUTTON_LABELS:=1,";
// A person's own, through SDL_GAMECONTROLLERCONFIG: Back on the fourth button.
constexpr char ownBackOnB3[] =
    "03000000aaaa0000bbbb000000010000,My Pad,a:b0,b:b1,back:b3,leftx:a0,lefty:a1,start:b2,"
    "platform:Linux";
// Has start:b7 but no back field, so this pad has no button to serve as a coin. The tilde in
// righty:a3~ marks an inverted axis in SDL's syntax.
constexpr char gameCubeNoBack[] =
    "03000000260900008888000000010000,Cyber Gadget GameCube Controller,a:b0,b:b1,dpdown:h0.4,"
    "dpleft:h0.8,dpright:h0.2,dpup:h0.1,lefttrigger:a4,leftx:a0,lefty:a1,rightshoulder:b6,"
    "righttrigger:a5,rightx:a2,righty:a3~,start:b7,x:b2,y:b3,";

// Folds the two outcomes of controllerDefaults, a file or nothing, into one string, so that a
// single expected column covers both. The marker cannot pass for a file, since an expected file
// starts with the XML declaration.
QString fileOf(std::vector<PadButtons> pads)
{
    const std::optional<std::string> text = zendrix::adapter::controllerDefaults(pads);
    return text ? QString::fromStdString(*text) : u"(none)"_s;
}

// Frames port entries that are already joined in the expected order. The result is compared with
// the whole generated text, so a tab, newline or attribute changed here or in the generator makes
// the rows fail unless the other follows.
QString wrapped(const QString& ports)
{
    return u"<?xml version=\"1.0\"?>\n<mameconfig version=\"10\">\n\t<system name=\"default\">\n"
           "\t\t<input>\n"_s +
           ports + u"\t\t</input>\n\t</system>\n</mameconfig>\n"_s;
}

// In the sequence, OR separates alternatives and a plain space joins inputs that must be held
// together: KEYCODE_ESC OR JOYCODE_1_BUTTON7 JOYCODE_1_BUTTON8 is Esc, or both buttons at once.
QString port(const QString& type, const QString& sequence)
{
    return u"\t\t\t<port type=\"%1\">\n\t\t\t\t<newseq type=\"standard\">%2</newseq>\n"
           "\t\t\t</port>\n"_s.arg(type, sequence);
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. Renaming one of a pair without the
// other cuts the test off from its rows.
class PadDefaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void writesEachPadsBackAndStart_data();
    void writesEachPadsBackAndStart();
    void takesNoneWhenThePersonNamesAController_data();
    void takesNoneWhenThePersonNamesAController();
    void looksForAJoystickAmongTheInputDevices_data();
    void looksForAJoystickAmongTheInputDevices();
};

// The texts follow the layout of Linux's /proc/bus/input/devices. Each entry ends in a blank line,
// so entries can be joined with + to make a longer list.
void PadDefaultsTest::looksForAJoystickAmongTheInputDevices_data()
{
    QTest::addColumn<QByteArray>("devices");
    QTest::addColumn<bool>("joystick");
    const QByteArray keyboard =
        "I: Bus=0011 Vendor=0001 Product=0001 Version=ab41\nN: Name=\"AT Translated Set 2 "
        "keyboard\"\nH: Handlers=sysrq kbd leds event0 \nB: EV=120013\nB: KEY=402000000 "
        "3803078f800d001 feffffdfffefffff fffffffffffffffe\n\n";
    const QByteArray mouse = "I: Bus=0003 Vendor=046d Product=c077 Version=0111\nN: Name=\"USB "
                             "Optical Mouse\"\nH: Handlers=mouse0 event1 \nB: EV=17\nB: "
                             "KEY=1f0000 0 0 0 0\nB: REL=903\n\n";
    const QByteArray xboxPad = "I: Bus=0003 Vendor=045e Product=028e Version=0114\nN: "
                               "Name=\"Microsoft X-Box 360 pad\"\nH: Handlers=event2 js0 \nB: "
                               "EV=20000b\nB: KEY=7cdb000000000000 0 0 0 0\nB: ABS=3003f\n\n";
    // replace() edits in place, so the entry is copied first and xboxPad keeps its js0. Without
    // that handler the answer has to come from the rest of the entry.
    QByteArray padWithoutJoydev = xboxPad;
    padWithoutJoydev.replace("event2 js0", "event2");
    QTest::newRow("none at all") << QByteArray() << false;
    QTest::newRow("a keyboard and a mouse") << keyboard + mouse << false;
    QTest::newRow("a pad among them") << keyboard + xboxPad + mouse << true;
    QTest::newRow("a pad's buttons, no joystick handler") << keyboard + padWithoutJoydev << true;
    // The reverse case: the mouse's KEY and REL lines stay as they were, so js3 among the handlers
    // is the only thing that can make this true.
    QByteArray handlerOnly = mouse;
    handlerOnly.replace("mouse0 event1", "event1 js3");
    QTest::newRow("a joystick handler alone") << handlerOnly << true;
}

// SDL is loaded only when a device may be a pad: keyboards and mice are none.
void PadDefaultsTest::looksForAJoystickAmongTheInputDevices()
{
    QFETCH(QByteArray, devices);
    QFETCH(bool, joystick);
    QCOMPARE(zendrix::adapter::listsAJoystick(devices.toStdString()), joystick);
}

// SDL counts buttons and joysticks from 0, the emulator from 1: back:b6 on joystick 0 becomes
// JOYCODE_1_BUTTON7 under COIN1. Ports are expected pad by pad, coin before Start, and UI_CANCEL,
// where there is one, comes last.
void PadDefaultsTest::writesEachPadsBackAndStart_data()
{
    // Each mapping, with the index of its joystick.
    QTest::addColumn<QStringList>("mappings");
    // Runs parallel to mappings: entry i is the joystick index of mapping i, so a row needs as
    // many numbers as mappings.
    QTest::addColumn<QList<int>>("joysticks");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char* name, std::initializer_list<const char*> mappings,
                        QList<int> joysticks, const QString& expected) {
        QStringList list;
        for (const char* mapping : mappings)
            list << QString::fromLatin1(mapping);
        QTest::newRow(name) << list << joysticks << expected;
    };
    row("Xbox 360", {xbox360}, {0},
        wrapped(port(u"COIN1"_s, u"KEYCODE_5 OR JOYCODE_1_BUTTON7"_s) +
                port(u"START1"_s, u"KEYCODE_1 OR JOYCODE_1_BUTTON8"_s) +
                port(u"UI_CANCEL"_s, u"KEYCODE_ESC OR JOYCODE_1_BUTTON7 JOYCODE_1_BUTTON8"_s)));
    row("Logitech Dual Action", {logitechDualAction}, {0},
        wrapped(port(u"COIN1"_s, u"KEYCODE_5 OR JOYCODE_1_BUTTON9"_s) +
                port(u"START1"_s, u"KEYCODE_1 OR JOYCODE_1_BUTTON10"_s) +
                port(u"UI_CANCEL"_s, u"KEYCODE_ESC OR JOYCODE_1_BUTTON9 JOYCODE_1_BUTTON10"_s)));
    row("Switch Pro", {switchPro}, {0},
        wrapped(port(u"COIN1"_s, u"KEYCODE_5 OR JOYCODE_1_BUTTON10"_s) +
                port(u"START1"_s, u"KEYCODE_1 OR JOYCODE_1_BUTTON11"_s) +
                port(u"UI_CANCEL"_s, u"KEYCODE_ESC OR JOYCODE_1_BUTTON10 JOYCODE_1_BUTTON11"_s)));
    // Back (b3) lies above Start (b2) here, which shows that the cancel pair is written Back first
    // and not by button number: BUTTON4 before BUTTON3.
    row("a person's own mapping: Back on another button", {ownBackOnB3}, {0},
        wrapped(port(u"COIN1"_s, u"KEYCODE_5 OR JOYCODE_1_BUTTON4"_s) +
                port(u"START1"_s, u"KEYCODE_1 OR JOYCODE_1_BUTTON3"_s) +
                port(u"UI_CANCEL"_s, u"KEYCODE_ESC OR JOYCODE_1_BUTTON4 JOYCODE_1_BUTTON3"_s)));
    // Without Back there is no coin, nor a way out but Esc.
    row("no Back", {gameCubeNoBack}, {0},
        wrapped(port(u"START1"_s, u"KEYCODE_1 OR JOYCODE_1_BUTTON8"_s)));
    // The third joystick is the third player's, whatever the second is.
    row("two pads, a joystick between them", {xbox360, gameCubeNoBack}, {0, 2},
        wrapped(port(u"COIN1"_s, u"KEYCODE_5 OR JOYCODE_1_BUTTON7"_s) +
                port(u"START1"_s, u"KEYCODE_1 OR JOYCODE_1_BUTTON8"_s) +
                port(u"START3"_s, u"KEYCODE_3 OR JOYCODE_3_BUTTON8"_s) +
                port(u"UI_CANCEL"_s, u"KEYCODE_ESC OR JOYCODE_1_BUTTON7 JOYCODE_1_BUTTON8"_s)));
    // The emulator has no keys for the fifth player's coin and Start.
    row("the fifth player", {logitechDualAction}, {4},
        wrapped(port(u"COIN5"_s, u"JOYCODE_5_BUTTON9"_s) +
                port(u"START5"_s, u"JOYCODE_5_BUTTON10"_s) +
                port(u"UI_CANCEL"_s, u"KEYCODE_ESC OR JOYCODE_5_BUTTON9 JOYCODE_5_BUTTON10"_s)));
    // Index 8 would be a ninth player. The pad has both buttons, yet no port comes of it, and with
    // no port there is no file rather than an empty one.
    row("past the eighth player", {xbox360}, {8}, u"(none)"_s);
    row("Back and Start on an axis and a hat",
        {"03000000aaaa0000bbbb000000010000,Odd Pad,a:b0,back:a2,start:h0.1,leftx:a0"}, {0},
        u"(none)"_s);
    row("no pad", {}, {}, u"(none)"_s);
}

// Each pad's Back is its player's coin and its Start that player's Start, each beside the
// keyboard's default; both held together cancel, beside Esc.
void PadDefaultsTest::writesEachPadsBackAndStart()
{
    QFETCH(QStringList, mappings);
    QFETCH(QList<int>, joysticks);
    QFETCH(QString, expected);
    std::vector<PadButtons> pads;
    for (qsizetype i = 0; i < mappings.size(); ++i)
        pads.push_back(
            zendrix::adapter::padButtonsOfMapping(mappings[i].toStdString(), joysticks[i]));
    QCOMPARE(fileOf(pads), expected);
}

void PadDefaultsTest::takesNoneWhenThePersonNamesAController_data()
{
    QTest::addColumn<QString>("showConfig");
    QTest::addColumn<bool>("takes");
    // The blanks that pad the line after ctrlr must count as an empty value. Defaults are taken
    // only in this row, where ctrlrpath and ctrlr are both listed and ctrlr names nothing.
    QTest::newRow("Debian's, no controller file")
        << u"ctrlrpath                 /usr/share/games/mame/ctrlr\nctrlr                     \n"_s
        << true;
    QTest::newRow("the person's own")
        << u"ctrlrpath /usr/share/games/mame/ctrlr\nctrlr xarcade\n"_s << false;
    QTest::newRow("quoted") << u"ctrlrpath /c\nctrlr \"my pads\"\n"_s << false;
    QTest::newRow("no -ctrlrpath") << u"ctrlr \n"_s << false;
    QTest::newRow("no -ctrlr") << u"ctrlrpath /c\n"_s << false;
}

// A controller file the person's settings name is theirs, and wins.
void PadDefaultsTest::takesNoneWhenThePersonNamesAController()
{
    QFETCH(QString, showConfig);
    QFETCH(bool, takes);
    // The text goes through the real parser, so a row also fails when parseShowConfig misreads the
    // padding or the quotes.
    QCOMPARE(zendrix::adapter::takesControllerDefaults(
                 zendrix::adapter::parseShowConfig(showConfig.toStdString())),
             takes);
}

// Starts the tests under QCoreApplication, so no display is needed. The .moc include below must
// stay because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(PadDefaultsTest)
#include "tst_pad_defaults.moc"
