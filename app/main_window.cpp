#include "app/main_window.h"

#include "app/about_window.h"
#include "app/control_table.h"
#include "app/menu_shortcut_guard.h"
#include "browse/browser_group.h"
#include "browse/directory_list.h"
#include "browse/drive_list.h"
#include "browse/file_list.h"
#include "launch/launch_commands.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

using K = ControlKind;
using F = FontRole;

constexpr QStringView screenModes[] = {u"320 x 200", u"320 x 240", u"400 x 300", u"640 x 400",
                                       u"640 x 480", u"800 x 600", u"1024 x 768"};
constexpr QStringView monitorTypes[] = {u"Standard PC Monitor", u"PAL Monitor", u"NTSC Monitor",
                                        u"Arcade Monitor"};
constexpr QStringView soundCards[] = {u"0 Silence",
                                      u"1 SoundBlaster",
                                      u"3 Pro Audio Spectrum",
                                      u"4 Ultrasound Max (CS4231 Codec)",
                                      u"5 Ultrasound",
                                      u"6 Windows Sound System",
                                      u"7 Esoniq Soundscape"};
constexpr QStringView sampleRates[] = {u"8000", u"11025", u"22050", u"44100"};

// The volume bar's scale: "0", three dots, the title, four dots, "12".
constexpr QStringView volumeScale = u"0  .  .  .         Volume Control         .  .  .  .  12";

// Every control of the main window. Rows are created in this order, so a later row is drawn
// above an earlier one: "Controls" comes after "Game Configuration", whose rectangle it lies in.
// clang-format off
constexpr ControlSpec mainWindowControls[] = {
//   name            kind              container  caption                  left  top   width height tab font
    {u"Picture2",    K::PictureBox,    {},        {},                       480,    0, 7575, 1575, 33, F::Default, InitialState::Normal, {},
                                                                            u":/pictures/banner.jpg", u"Zendrix banner"},
    {u"Frame6",      K::Frame,         {},        u"Locate Your Mame Folder", 120, 1680, 3735, 1935, 16, F::FrameCaption},
    {u"mamedrive",   K::DriveList,     u"Frame6", {},                       120,  200, 2055,  315, 17, F::Default, InitialState::Normal, {}, {},
                                                                            u"Emulator drive"},
    {u"mamedir",     K::DirectoryList, u"Frame6", {},                       120,  480, 2055, 1380, 18, F::Default, InitialState::Normal, {}, {},
                                                                            u"Emulator folder"},
    {u"mameexec",    K::FileList,      u"Frame6", {},                      2280,  240, 1335, 1620, 43, F::Default, InitialState::Normal, {}, {},
                                                                            u"Emulator executable"},
    {u"Frame3",      K::Frame,         {},        u"Arcade Game Rom List & Directory", 3960, 1680, 4575, 4695, 12, F::FrameCaption},
    {u"filebrowser", K::FileList,      u"Frame3", {},                       120,  240, 2175, 4350, 13, F::Default, InitialState::Normal, {}, {},
                                                                            u"Game ROM file"},
    {u"drvbrowser",  K::DriveList,     u"Frame3", {},                      2400,  240, 2055,  315, 15, F::Default, InitialState::Normal, {}, {},
                                                                            u"Game ROM drive"},
    {u"dirbrowser",  K::DirectoryList, u"Frame3", {},                      2400,  720, 2055, 3855, 14, F::Default, InitialState::Normal, {}, {},
                                                                            u"Game ROM folder"},
    {u"Frame1",      K::Frame,         {},        u"Game Configuration",    120, 3720, 3735, 4575,  4, F::FrameCaption},
    {u"Label1_0",    K::Label,         u"Frame1", u"ScreenMode Selection",  120,  240, 1815,  255,  5, F::LabelCaption},
    {u"Label3",      K::Label,         u"Frame1", u"Monitor Type",         2160,  240, 1455,  255, 36, F::LabelCaption},
    {u"screenmode",  K::DropDownCombo, u"Frame1", u"[Please select one]",   120,  480, 1935,  315,  6, F::Default, InitialState::Normal, screenModes, {},
                                                                            u"Screen mode"},
    {u"Monitor",     K::DropDownCombo, u"Frame1", u"Select Type",          2160,  480, 1455,  315, 35, F::Default, InitialState::Disabled, monitorTypes, {},
                                                                            u"Monitor type"},
    {u"Tweak",       K::CheckBox,      u"Frame1", u"Tweak",                 120,  840,  855,  255, 22},
    {u"stretch",     K::CheckBox,      u"Frame1", u"Stretch",              1200,  840,  855,  255, 23},
    {u"tripple",     K::CheckBox,      u"Frame1", u"Tripple Buffer",       2160,  840, 1335,  255, 29, F::Default, InitialState::Checked},
    {u"scanlines",   K::CheckBox,      u"Frame1", u"Scanlines",             120, 1080, 1095,  255, 24},
    {u"vsync",       K::CheckBox,      u"Frame1", u"Vsync",                1200, 1080,  855,  255, 28},
    {u"Frame2",      K::Frame,         u"Frame1", u"Orientation",           120, 1320,  975,  975, 37, F::SmallCaption},
    {u"clockwise",   K::OptionButton,  u"Frame2", u"CW",                    120,  240,  615,  255, 38},
    {u"anticlock",   K::OptionButton,  u"Frame2", u"CCW",                   120,  480,  735,  255, 39},
    {u"norot",       K::OptionButton,  u"Frame2", u"None",                  120,  720,  735,  195, 44},
    {u"Frame8",      K::Frame,         u"Frame1", u"Depth",                1200, 1320,  855,  975, 25, F::SmallCaption},
    {u"depth",       K::OptionButton,  u"Frame8", u"8bit",                  120,  240,  615,  255, 26},
    {u"depthb",      K::OptionButton,  u"Frame8", u"16bit",                 120,  480,  710,  255, 27},
    {u"autodep",     K::OptionButton,  u"Frame8", u"Auto",                  120,  720,  735,  195, 45},
    {u"Frame4",      K::Frame,         u"Frame1", u"Flip Screen",          2160, 1320,  975,  975, 40, F::SmallCaption},
    {u"flipx",       K::OptionButton,  u"Frame4", u"Flip-X",                120,  240,  735,  255, 41},
    {u"flipy",       K::OptionButton,  u"Frame4", u"Flip-Y",                120,  480,  735,  255, 42},
    {u"noflip",      K::OptionButton,  u"Frame4", u"None",                  120,  720,  735,  195, 46},
    {u"Label1_1",    K::Label,         u"Frame1", u"Sound Configuration",   120, 2280, 1815,  255,  7, F::LabelCaption},
    {u"meter",       K::Label,         u"Frame1", volumeScale,              400, 2520, 3135,  255, 34},
    {u"volumescroll",K::ScrollBar,     u"Frame1", {},                       120, 2760, 3495,  255, 32, F::Default, InitialState::Normal, {}, {},
                                                                            u"Volume"},
    {u"Label2_1",    K::Label,         u"Frame1", u"Soundcard Type",        120, 3000, 2295,  255, 11, F::LabelCaption},
    {u"Soundcard",   K::DropDownList,  u"Frame1", {},                       120, 3240, 3495,  315, 10, F::Default, InitialState::Normal, soundCards, {},
                                                                            u"Sound card"},
    {u"Label2_0",    K::Label,         u"Frame1", u"Sample Rate",           120, 3600, 1095,  255,  8, F::LabelCaption},
    {u"samplerate",  K::DropDownCombo, u"Frame1", u"[Select]",              120, 3840, 1215,  315,  9, F::Default, InitialState::Normal, sampleRates, {},
                                                                            u"Sample rate"},
    {u"audiotype",   K::CheckBox,      u"Frame1", u"Stereo",               1440, 3840,  855,  255, 31},
    {u"fmsound",     K::CheckBox,      u"Frame1", u"YM-3812",              1440, 4080,  975,  255, 30},
    {u"Frame7",      K::Frame,         {},        u"Controls",             2520, 7320, 1215,  855, 19, F::FrameCaption},
    {u"Option4",     K::OptionButton,  u"Frame7", u"Joystick",              120,  240,  975,  195, 20},
    {u"Option5",     K::OptionButton,  u"Frame7", u"Keyboard",              120,  480,  975,  255, 21},
    {u"Command1",    K::CommandButton, {},        u"Exit Zendrix",         3960, 7920, 1455,  375,  3},
    {u"AboutButton", K::CommandButton, {},        u"About",                3960, 7440, 1455,  375,  2},
    {u"Showconfig",  K::CommandButton, {},        u"Show Config",          3960, 6960, 1455,  375,  1},
    {u"Startgame",   K::CommandButton, {},        u"Start Game",           3960, 6480, 1455,  375,  0},
    {u"Image1",      K::Image,         {},        {},                      5520, 6480, 3030, 1830, -1, F::Default, InitialState::Normal, {},
                                                                            u":/pictures/author.jpg", u"Author's handle", true},
};
// clang-format on

struct MenuItemSpec
{
    QStringView menu; // the menu's object name
    QStringView name;
    QStringView caption;
    QKeyCombination shortcut = Qt::Key_unknown;
};

struct MenuSpec
{
    QStringView name;
    QStringView caption;
};

constexpr MenuSpec menus[] = {{u"file", u"File Menu"}, {u"Update", u"Live Update"}};

// The hyphen rows are ordinary items, not separators: they can be highlighted and chosen.
// Only "About" and "Exit" carry a command; choosing any other item does nothing.
constexpr MenuItemSpec menuItems[] = {
    {u"file", u"LoadConfig", u"Load Config", Qt::CTRL | Qt::Key_L},
    {u"file", u"Saveconfig", u"Save Config", Qt::CTRL | Qt::Key_S},
    {u"file", u"none", u"-------------------"},
    {u"file", u"Aboutmenu", u"About", Qt::CTRL | Qt::Key_A},
    {u"file", u"Exit", u"Exit", Qt::CTRL | Qt::Key_X},
    {u"Update", u"coreup", u"Core Update >0.001"},
    {u"Update", u"none2", u"-------------------------------"},
    {u"Update", u"Betarom", u"Latest Beta Roms"},
};

// The check boxes that announce the switch of their new state, by control name.
struct AnnouncingBox
{
    CheckBox box;
    QStringView name;
};
constexpr AnnouncingBox announcingBoxes[] = {{CheckBox::Tweak, u"Tweak"},
                                             {CheckBox::Stretch, u"stretch"},
                                             {CheckBox::Scanlines, u"scanlines"},
                                             {CheckBox::Vsync, u"vsync"},
                                             {CheckBox::Tripple, u"tripple"}};
static_assert(std::size(announcingBoxes) == announcingCheckBoxes.size());

constexpr QRgb windowBackground = qRgb(3, 0, 67);
// The client area's size and its top-left corner on the screen.
constexpr int clientWidth = 8610, clientHeight = 8370;
constexpr int clientLeft = 3165, clientTop = 1740;

} // namespace

ZendrixForm::ZendrixForm(PlatformServices services, QWidget* parent)
    : QMainWindow(parent), m_services(std::move(services))
{
    setObjectName(u"ZendrixForm"_s);
    setWindowTitle(u"Zendrix V0.001 \u2014 \u00a9 2026 the Zendrix developers"_s);
    QIcon icon(u":/pictures/zendrix-32.png"_s);
    icon.addFile(u":/pictures/zendrix-16.png"_s);
    setWindowIcon(icon);

    createControls();
    createBrowserGroups();
    createMenus();
    connectCommands();
    placeWindow();

    control<QPushButton>(u"Startgame")->setFocus();
}

template <typename Control> Control* ZendrixForm::control(QStringView name) const
{
    auto* found = qobject_cast<Control*>(m_controls.value(name.toString()));
    Q_ASSERT_X(found, "ZendrixForm::control", "no control of that name and kind");
    return found;
}

void ZendrixForm::createControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(u"client"_s);
    client->setFixedSize(twipsToPixels(clientWidth), twipsToPixels(clientHeight));
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(windowBackground));
    client->setPalette(palette);
    client->setAutoFillBackground(true);
    setCentralWidget(client);

    m_controls = buildControls(client, mainWindowControls);
    applyTabOrder(m_controls, mainWindowControls);

    auto* volume = control<QScrollBar>(u"volumescroll");
    volume->setRange(0, 12);
    volume->setSingleStep(1);
    volume->setPageStep(1);
}

void ZendrixForm::createBrowserGroups()
{
    // Both groups start on the current folder: one read serves their four lists.
    const ShownFolder start = readStartFolder();
    auto* emulator =
        new BrowserGroup(control<DriveList>(u"mamedrive"), control<DirectoryList>(u"mamedir"),
                         control<FileList>(u"mameexec"), start, this);
    auto* rom =
        new BrowserGroup(control<DriveList>(u"drvbrowser"), control<DirectoryList>(u"dirbrowser"),
                         control<FileList>(u"filebrowser"), start, this);
    for (BrowserGroup* group : {emulator, rom}) {
        connect(group, &BrowserGroup::readFailed, this,
                [this](const QString& message) { m_services.showMessage(this, message); });
    }
}

void ZendrixForm::createMenus()
{
    for (const MenuSpec& spec : menus) {
        QMenu* menu = menuBar()->addMenu(spec.caption.toString());
        menu->setObjectName(spec.name.toString());
        for (const MenuItemSpec& item : menuItems) {
            if (item.menu != spec.name)
                continue;
            QAction* action = menu->addAction(item.caption.toString());
            action->setObjectName(item.name.toString());
            if (item.shortcut.key() != Qt::Key_unknown)
                action->setShortcut(QKeySequence(item.shortcut));
        }
    }
    // A control that uses one of the menu's keys itself (Ctrl+A and Ctrl+X in a text field, for
    // one) gives it up to the menu.
    auto* guard = new MenuShortcutGuard(this);
    for (QWidget* widget : findChildren<QWidget*>()) {
        if (widget->focusPolicy() != Qt::NoFocus)
            widget->installEventFilter(guard);
    }
}

void ZendrixForm::connectCommands()
{
    auto* about = findChild<QAction*>(u"Aboutmenu"_s);
    auto* exit = findChild<QAction*>(u"Exit"_s);
    connect(control<QPushButton>(u"AboutButton"), &QPushButton::clicked, this,
            &ZendrixForm::openAbout);
    connect(about, &QAction::triggered, this, &ZendrixForm::openAbout);
    connect(control<QPushButton>(u"Command1"), &QPushButton::clicked, this, &QWidget::close);
    connect(exit, &QAction::triggered, this, &QWidget::close);

    connect(control<QPushButton>(u"Startgame"), &QPushButton::clicked, this,
            [this] { startGame(readControls(), m_services); });
    connect(control<QPushButton>(u"Showconfig"), &QPushButton::clicked, this,
            [this] { showConfig(readControls(), m_services, this); });
    // clicked() comes from the user's toggles only, by mouse or keyboard, never from the
    // initial state.
    for (const AnnouncingBox& announcing : announcingBoxes) {
        auto* box = control<QCheckBox>(announcing.name);
        connect(box, &QCheckBox::clicked, this, [this, box, which = announcing.box] {
            announceOption(
                which, [box] { return box->isChecked() ? 1 : 0; }, m_services, this);
        });
    }
}

// Fixed size, no maximize button: the layout is absolute.
void ZendrixForm::placeWindow()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    // The client area, below the menu bar, starts at its place on the screen; the window
    // manager puts its frame around it.
    const int menuHeight = menuBar()->sizeHint().height();
    setGeometry(
        QRect(QPoint(twipsToPixels(clientLeft), std::max(0, twipsToPixels(clientTop) - menuHeight)),
              size()));
}

void ZendrixForm::openAbout()
{
    auto* about = new AboutWindow(this);
    about->show();
}

ControlReadings ZendrixForm::readControls() const
{
    const auto checkState = [this](QStringView name) {
        return control<QCheckBox>(name)->isChecked() ? 1 : 0;
    };
    const auto selected = [this](QStringView name) {
        return control<QRadioButton>(name)->isChecked();
    };
    const auto text = [this](QStringView name) {
        return control<QComboBox>(name)->currentText();
    };

    ControlReadings readings;
    readings.executableName = control<FileList>(u"mameexec")->selectedFileName();
    readings.romFileName = control<FileList>(u"filebrowser")->selectedFileName();
    readings.soundcard = text(u"Soundcard");
    readings.screenmode = text(u"screenmode");
    readings.monitor = text(u"Monitor");
    readings.samplerate = text(u"samplerate");
    readings.tweak = checkState(u"Tweak");
    readings.stretch = checkState(u"stretch");
    readings.scanlines = checkState(u"scanlines");
    readings.vsync = checkState(u"vsync");
    readings.tripple = checkState(u"tripple");
    readings.audiotype = checkState(u"audiotype");
    readings.fmsound = checkState(u"fmsound");
    readings.clockwise = selected(u"clockwise");
    readings.anticlock = selected(u"anticlock");
    readings.norot = selected(u"norot");
    readings.flipx = selected(u"flipx");
    readings.flipy = selected(u"flipy");
    readings.noflip = selected(u"noflip");
    readings.depth = selected(u"depth");
    readings.depthb = selected(u"depthb");
    readings.autodep = selected(u"autodep");
    return readings;
}

} // namespace zendrix
