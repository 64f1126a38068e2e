// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window.h"

#include "app/about_window.h"
#include "app/control_table.h"
#include "app/fonts.h"
#include "app/menu_shortcut_guard.h"
#include "app/pad_navigation.h"
#include "app/rom_audit.h"
#include "app/window_placement.h"
#include "browse/browser_group.h"
#include "browse/directory_list.h"
#include "browse/drive_list.h"
#include "browse/file_list.h"
#include "browse/uniform_list_view.h"
#include "browse/work_queue.h"
#include "launch/adapter_route.h"
#include "launch/launch_commands.h"
#include "launch/switch_tables.h"
#include "machines/caches.h"
#include "machines/titles_request.h"
#include "packaging/version.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

using K = ControlKind;
using F = FontRole;

// The volume bar's scale: "0", three dots, the title, four dots, "12".
constexpr QStringView volumeScale = u"0  .  .  .         Volume Control         .  .  .  .  12";

// Every control of the main window. Rows are created in this order, so a later row is drawn
// above an earlier one: "Controls" comes after "Game Configuration", whose rectangle it lies in.
// clang-format off
constexpr ControlSpec mainWindowControls[] = {
//   name            kind              container  caption                  left  top   width height tab font
    {u"Picture2",    K::PictureBox,    {},        {},                       480,    0, 7575, 1575, 33, F::Default, InitialState::Normal,
                                                                            u":/pictures/banner.picture", u"Zendrix banner"},
    {u"Frame6",      K::Frame,         {},        u"Locate Your Mame Folder", 120, 1680, 3735, 1935, 16, F::FrameCaption},
    {u"mamedrive",   K::DriveList,     u"Frame6", {},                       120,  200, 2055,  315, 17, F::Text,    InitialState::Normal, {},
                                                                            u"Emulator drive"},
    {u"mamedir",     K::DirectoryList, u"Frame6", {},                       120,  480, 2055, 1380, 18, F::Text,    InitialState::Normal, {},
                                                                            u"Emulator folder"},
    {u"mameexec",    K::FileList,      u"Frame6", {},                      2280,  240, 1335, 1620, 43, F::Text,    InitialState::Normal, {},
                                                                            u"Emulator executable"},
    {u"Frame3",      K::Frame,         {},        u"Arcade Game Rom List & Directory", 3960, 1680, 4575, 4695, 12, F::FrameCaption},
    {u"filebrowser", K::FileList,      u"Frame3", {},                       120,  240, 2175, 4350, 13, F::Text,    InitialState::Normal, {},
                                                                            u"Game ROM file"},
    {u"drvbrowser",  K::DriveList,     u"Frame3", {},                      2400,  240, 2055,  315, 15, F::Text,    InitialState::Normal, {},
                                                                            u"Game ROM drive"},
    {u"dirbrowser",  K::DirectoryList, u"Frame3", {},                      2400,  720, 2055, 3855, 14, F::Text,    InitialState::Normal, {},
                                                                            u"Game ROM folder"},
    {u"Frame1",      K::Frame,         {},        u"Game Configuration",    120, 3720, 3735, 4575,  4, F::FrameCaption},
    {u"Label1_0",    K::Label,         u"Frame1", u"ScreenMode Selection",  120,  240, 1815,  255,  5, F::LabelCaption, InitialState::Normal, {}, {}, false,
                                                                            u"screenmode"},
    {u"Label3",      K::Label,         u"Frame1", u"Monitor Type",         2160,  240, 1455,  255, 36, F::LabelCaption, InitialState::Normal, {}, {}, false,
                                                                            u"Monitor"},
    {u"screenmode",  K::DropDownCombo, u"Frame1", u"[Please select one]",   120,  480, 1935,  315,  6, F::Text},
    {u"Monitor",     K::DropDownCombo, u"Frame1", u"Select Type",          2160,  480, 1455,  315, 35, F::Text,    InitialState::Disabled},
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
    {u"meter",       K::Label,         u"Frame1", volumeScale,              400, 2520, 3135,  255, 34, F::Default, InitialState::Normal, {}, {}, false,
                                                                            u"volumescroll"},
    {u"volumescroll",K::ScrollBar,     u"Frame1", {},                       120, 2760, 3495,  255, 32},
    {u"Label2_1",    K::Label,         u"Frame1", u"Soundcard Type",        120, 3000, 2295,  255, 11, F::LabelCaption, InitialState::Normal, {}, {}, false,
                                                                            u"Soundcard"},
    {u"Soundcard",   K::DropDownList,  u"Frame1", {},                       120, 3240, 3495,  315, 10},
    {u"Label2_0",    K::Label,         u"Frame1", u"Sample Rate",           120, 3600, 1095,  255,  8, F::LabelCaption, InitialState::Normal, {}, {}, false,
                                                                            u"samplerate"},
    {u"samplerate",  K::DropDownCombo, u"Frame1", u"[Select]",              120, 3840, 1215,  315,  9, F::Text},
    {u"audiotype",   K::CheckBox,      u"Frame1", u"Stereo",               1440, 3840,  855,  255, 31},
    {u"fmsound",     K::CheckBox,      u"Frame1", u"YM-3812",              1440, 4080,  975,  255, 30},
    {u"Frame7",      K::Frame,         {},        u"Controls",             2520, 7320, 1215,  855, 19, F::FrameCaption},
    {u"Option4",     K::OptionButton,  u"Frame7", u"Joystick",              120,  240,  975,  195, 20},
    {u"Option5",     K::OptionButton,  u"Frame7", u"Keyboard",              120,  480,  975,  255, 21},
    {u"Command1",    K::CommandButton, {},        u"Exit Zendrix",         3960, 7920, 1455,  375,  3},
    {u"AboutButton", K::CommandButton, {},        u"About",                3960, 7440, 1455,  375,  2},
    {u"Showconfig",  K::CommandButton, {},        u"Show Config",          3960, 6960, 1455,  375,  1},
    {u"Startgame",   K::CommandButton, {},        u"Start Game",           3960, 6480, 1455,  375,  0},
    {u"Image1",      K::Image,         {},        {},                      5520, 6480, 3030, 1830, -1, F::Default, InitialState::Normal,
                                                                            u":/pictures/author.picture", u"Author's handle", true},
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
    {u"Update", u"coreup", u"Core Update >0.001"}, // a caption, kept whatever our version
    {u"Update", u"none2", u"-------------------------------"},
    {u"Update", u"Betarom", u"Latest Beta Roms"},
};

constexpr QRgb windowBackground = qRgb(3, 0, 67);
// The client area's size and its top-left corner on the screen.
constexpr int clientWidth = 8610, clientHeight = 8370;
constexpr int clientLeft = 3165, clientTop = 1740;

// Where the design puts the client area's top-left corner on the screen, in pixels.
QPoint clientPlace()
{
    return twipsToPixels(clientLeft, clientTop, 0, 0).topLeft();
}

} // namespace

MainWindow::MainWindow(PlatformServices services, const ReadingSources& sources, QWidget* parent)
    : QMainWindow(parent), m_services(std::move(services)), m_work(new WorkQueue(3, this))
{
    // The adapters' starts, an exec of a path each, run on the work queue; the started adapter is
    // read on the window's thread.
    m_services.startRequest = [work = QPointer<WorkQueue>(m_work),
                               start = std::move(m_services.startRequest)](RequestStart request,
                                                                           QObject* parent) {
        request.offload = [work](std::function<std::function<void()>()> job) {
            if (work)
                work->post([job = std::move(job)](const Cancellation&) { return job(); });
        };
        return start(request, parent);
    };
    m_titles = new TitlesRequest(this, m_services.startRequest);
    // Every message box of the window is shown through here.
    m_services.showMessage = [this, show = std::move(m_services.showMessage)](QWidget* parent,
                                                                              const QString& text) {
        // Nothing is left open over the window beneath: no list's tooltip, nor one about to open.
        for (UniformListView* list : findChildren<UniformListView*>())
            list->closeToolTip();
        QToolTip::hideText();
        holdResults(true);
        show(parent, text);
        holdResults(false);
    };
    setObjectName(u"ZendrixForm"_s);
    // A hover shows its tooltip before the window is first activated, or where no window manager
    // activates it at all.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setWindowTitle(
        u"Zendrix V%1 \u2014 \u00a9 2026 the Zendrix developers"_s.arg(QStringView(versionText)));
    QIcon icon(u":/pictures/zendrix-32.png"_s);
    icon.addFile(u":/pictures/zendrix-16.png"_s);
    setWindowIcon(icon);

    createControls();
    createBrowserGroups(sources);
    m_audit = new RomAudit(m_controls.romFiles, m_work, m_services.startRequest,
                           m_services.auditCache, this, m_services.auditSilenceLimit,
                           m_services.auditStopGrace, m_services.auditStamps);
    createMenus();
    connectCommands();
    placeWindow();

    m_controls.startGame->setFocus();
}

// The window is gone from the screen: all that is left is to let the verdicts' write end, for a
// while, before the process ends under it.
MainWindow::~MainWindow()
{
    m_audit->keep();
    m_audit->waitUntilKept(m_services.auditKeepLimit);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    m_audit->keep();
    QMainWindow::closeEvent(event);
}

MainWindow::Controls MainWindow::resolveControls(const QHash<QString, QWidget*>& built)
{
    Controls controls{
        .startGame = requireControl<QPushButton>(built, u"Startgame"),
        .showConfig = requireControl<QPushButton>(built, u"Showconfig"),
        .about = requireControl<QPushButton>(built, u"AboutButton"),
        .exit = requireControl<QPushButton>(built, u"Command1"),
        .volume = requireControl<QScrollBar>(built, u"volumescroll"),
        .emulatorDrive = requireControl<DriveList>(built, u"mamedrive"),
        .emulatorFolder = requireControl<DirectoryList>(built, u"mamedir"),
        .emulatorFiles = requireControl<FileList>(built, u"mameexec"),
        .romDrive = requireControl<DriveList>(built, u"drvbrowser"),
        .romFolder = requireControl<DirectoryList>(built, u"dirbrowser"),
        .romFiles = requireControl<FileList>(built, u"filebrowser"),
        .options = {},
    };
    for (const OptionControl& option : optionControls()) {
        OptionWidget widget{&option};
        if (std::holds_alternative<DropDownSwitches>(option.switches))
            widget.dropDown = requireControl<QComboBox>(built, option.name);
        else if (std::holds_alternative<CheckBoxSwitches>(option.switches))
            widget.button = requireControl<QCheckBox>(built, option.name);
        else
            widget.button = requireControl<QRadioButton>(built, option.name);
        controls.options.push_back(widget);
    }
    return controls;
}

void MainWindow::createControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(u"client"_s);
    client->setFixedSize(twipsToPixels(clientWidth), twipsToPixels(clientHeight));
    setOpaqueBackground(client, QColor::fromRgb(windowBackground));
    setCentralWidget(client);

    const QHash<QString, QWidget*> built = buildControls(client, mainWindowControls);
    applyTabOrder(built, mainWindowControls);
    m_controls = resolveControls(built);

    QScrollBar* volume = m_controls.volume;
    volume->setRange(0, 12);
    volume->setSingleStep(1);
    volume->setPageStep(1);
}

void MainWindow::createBrowserGroups(const ReadingSources& sources)
{
    m_controls.emulatorFolder->reader()->setSources(sources);
    m_controls.romFolder->reader()->setSources(sources);
    // Both groups start on the current folder: one read, by the first group's reader, serves
    // their four lists.
    auto* start = new StartFolder(this);
    m_groups = {new BrowserGroup(m_controls.emulatorDrive, m_controls.emulatorFolder,
                                 m_controls.emulatorFiles, start, this),
                new BrowserGroup(m_controls.romDrive, m_controls.romFolder, m_controls.romFiles,
                                 start, this)};
    for (BrowserGroup* group : m_groups) {
        connect(group, &BrowserGroup::readFailed, this,
                [this, group](const QString& message, const QString& lostFolder) {
                    tellReadFailure(group, message, lostFolder);
                });
        connect(group, &BrowserGroup::settled, this, &MainWindow::checkSettled);
    }
    connect(m_work, &WorkQueue::settled, this, &MainWindow::checkSettled);
    // A small folder is read in a moment: the window waits that long for it, so that it opens
    // with its lists filled rather than filling them just after; a folder that takes longer is
    // shown once it is read.
    constexpr int startGraceMs = 50;
    if (!start->isRead()) {
        QEventLoop waiting;
        connect(start, &StartFolder::read, &waiting, &QEventLoop::quit);
        QTimer::singleShot(startGraceMs, &waiting, &QEventLoop::quit);
        waiting.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

void MainWindow::createMenus()
{
    // The menus use the window's font, as the design's toolkit drew its menus in the same
    // MS Sans Serif 8 pt; this also spares loading a face for the menu bar alone.
    const QFont font = ControlFonts().font(FontRole::Default);
    menuBar()->setFont(font);
    for (const MenuSpec& spec : menus) {
        QMenu* menu = menuBar()->addMenu(spec.caption.toString());
        menu->setObjectName(spec.name.toString());
        menu->setFont(font);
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

void MainWindow::connectCommands()
{
    auto* about = findChild<QAction*>(u"Aboutmenu"_s);
    auto* exit = findChild<QAction*>(u"Exit"_s);
    connect(m_controls.about, &QPushButton::clicked, this, &MainWindow::openAbout);
    connect(about, &QAction::triggered, this, &MainWindow::openAbout);
    connect(m_controls.exit, &QPushButton::clicked, this, &QWidget::close);
    connect(exit, &QAction::triggered, this, &QWidget::close);

    connect(m_controls.startGame, &QPushButton::clicked, this, &MainWindow::startPressed);
    connect(m_controls.showConfig, &QPushButton::clicked, this,
            [this] { showConfig(readControls(), m_services, this); });
    connect(m_controls.emulatorFiles, &FileList::selectedFileChanged, this,
            &MainWindow::emulatorPicked);
    connect(m_titles, &TitlesRequest::answered, this, &MainWindow::titlesAnswered);
    // clicked() comes from the user's toggles only, by mouse or keyboard, never from the
    // initial state.
    for (const OptionWidget& widget : m_controls.options) {
        const auto* switches = std::get_if<CheckBoxSwitches>(&widget.option->switches);
        if (!switches || !switches->announces)
            continue;
        QAbstractButton* box = widget.button;
        connect(box, &QAbstractButton::clicked, this, [this, box, switches] {
            announceOption(
                *switches, [box] { return box->isChecked() ? 1 : 0; }, m_services, this);
        });
    }
}

// Fixed size, no maximize button: the layout is absolute.
void MainWindow::placeWindow()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    // The client area, below the menu bar, starts at its place on the screen, unless the window
    // would not lie wholly on the screen there; the window manager puts its frame around it.
    const int menuHeight = menuBar()->sizeHint().height();
    placeOnScreen(this, QRect(clientPlace() - QPoint(0, menuHeight), size()), frameMargins(this));
}

void MainWindow::openAbout()
{
    // The About window keeps its place over this window's middle wherever this window now is.
    const QPoint moved = centralWidget()->mapToGlobal(QPoint(0, 0)) - clientPlace();
    auto* about = new AboutWindow(this, moved);
    about->show();
}

// A pick of an emulator reached through the adapter shows the titles kept in the cache for it
// or, when none are, asks it for them, replacing a request still under way; the titles shown
// stay until the answer replaces them. A pick of any other program has none. With no file
// selected (another folder opened) nothing changes.
void MainWindow::emulatorPicked()
{
    const QString name = m_controls.emulatorFiles->selectedFileName();
    if (name.isEmpty())
        return;
    const QString picked = QDir(m_controls.emulatorFiles->folder()).filePath(name);
    if (picked == m_titlesOf)
        return;
    m_titlesOf = picked;
    // Whether the pick is the adapter itself, the emulator's key and the cache ask the file
    // system (launch/adapter_route.h, machines/caches.h).
    if (m_routeCheck != 0)
        m_work->cancel(m_routeCheck);
    m_routeCheck = m_work->post([this, picked, adapter = m_services.adapter,
                                 cacheFolder = m_services.auditCache](const Cancellation&) {
        const std::optional<AdapterRoute> route = adapterRoute(picked, adapter);
        const QByteArray key = route ? emulatorKey(*route) : QByteArray();
        std::shared_ptr<const MachineTitles> kept =
            route ? readTitlesCache(cacheFolder, *route, key) : nullptr;
        return WorkQueue::Delivery([this, route, key, kept = std::move(kept)] {
            m_routeCheck = 0;
            m_audit->setRoute(route);
            m_titles->stop();
            m_titlesRoute = route;
            m_titlesKey = key;
            if (!route)
                m_controls.romFiles->setMachineTitles(nullptr);
            else if (kept)
                m_controls.romFiles->setMachineTitles(kept);
            else
                m_titles->ask(*route);
        });
    });
}

// The answer is shown, and kept for the next pick of the same emulator on the work queue, which
// nothing waits for.
void MainWindow::titlesAnswered(std::shared_ptr<const MachineTitles> titles)
{
    m_controls.romFiles->setMachineTitles(titles);
    if (!m_titlesRoute)
        return;
    m_work->post([cacheFolder = m_services.auditCache, route = *m_titlesRoute, key = m_titlesKey,
                  titles = std::move(titles)](const Cancellation&) {
        writeTitlesCache(cacheFolder, route, key, *titles);
        return WorkQueue::Delivery();
    });
}

// "Start Game" (launch/launch_commands.h), its start run off the window's thread, since it asks
// the file system, and a start that failed told once it is back; what it started is not watched.
void MainWindow::startPressed()
{
    // The messages name the emulator's group as the window shows it.
    startGame(readControls(), m_services, this, containerCaption(mainWindowControls, u"mameexec"),
              [this](std::function<QString()> start, std::function<void(const QString&)> tell) {
                  m_work->post(
                      [start = std::move(start), tell = std::move(tell)](const Cancellation&) {
                          return WorkQueue::Delivery([tell, failure = start()] { tell(failure); });
                      });
              });
}

void MainWindow::holdResults(bool held)
{
    // Only the outermost of message boxes opened one over another holds and releases.
    m_holds += held ? 1 : -1;
    if (m_holds != (held ? 1 : 0))
        return;
    for (BrowserGroup* group : m_groups)
        group->setHeld(held);
    m_work->setHeld(held);
}

void MainWindow::tellReadFailure(const BrowserGroup* group, const QString& message,
                                 const QString& lostFolder)
{
    // Both groups follow a folder that both show: its going is told once, by the first to find
    // it gone.
    if (!lostFolder.isEmpty()) {
        if (m_lostFoldersTold.removeOne(lostFolder))
            return;
        const BrowserGroup* other = group == m_groups.front() ? m_groups.back() : m_groups.front();
        if (other->folderPath() == lostFolder)
            m_lostFoldersTold.append(lostFolder);
    }
    m_services.showMessage(this, message);
}

bool MainWindow::isSettled() const
{
    return m_work->isSettled() &&
           std::all_of(m_groups.begin(), m_groups.end(),
                       [](const BrowserGroup* group) { return group->isSettled(); });
}

void MainWindow::checkSettled()
{
    if (isSettled())
        emit settled();
}

PadTargets MainWindow::padTargets() const
{
    const auto group = [](std::vector<QWidget*> lists) {
        return inTabOrder(std::move(lists), mainWindowControls);
    };
    return {m_controls.startGame,
            m_controls.showConfig,
            {group({m_controls.emulatorDrive, m_controls.emulatorFolder, m_controls.emulatorFiles}),
             group({m_controls.romDrive, m_controls.romFolder, m_controls.romFiles})}};
}

ControlReadings MainWindow::readControls() const
{
    ControlReadings readings;
    readings.executableName = m_controls.emulatorFiles->selectedFileName();
    readings.romFileName = m_controls.romFiles->selectedFileName();
    readings.emulatorFolder = m_controls.emulatorFiles->folder();
    readings.romFolder = m_controls.romFiles->folder();
    for (const OptionWidget& widget : m_controls.options) {
        const auto& switches = widget.option->switches;
        if (const auto* dropDown = std::get_if<DropDownSwitches>(&switches))
            readings.*dropDown->text = widget.dropDown->currentText();
        else if (const auto* box = std::get_if<CheckBoxSwitches>(&switches))
            readings.*box->state = widget.button->isChecked() ? 1 : 0;
        else if (const auto* button = std::get_if<OptionButtonSwitch>(&switches))
            readings.*button->selected = widget.button->isChecked();
    }
    return readings;
}

} // namespace zendrix
