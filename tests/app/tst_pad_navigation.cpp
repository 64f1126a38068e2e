// SPDX-License-Identifier: GPL-3.0-or-later
// The main window driven by a game pad, one of SDL's virtual pads read by the real reader: what
// each input does, the windows over the main window, an inactive window, the held directions,
// and the pad that starts the game.

#include "app/main_window.h"
#include "app/pad_navigation.h"
#include "browse/directory_list.h"
#include "browse/file_list.h"
#include "pad/pad_reader.h"
#include "tests/support/deadline.h"
#include "tests/support/named_child.h"
#include "tests/support/opening_state.h"
#include "tests/support/recording_services.h"
#include "tests/support/settling.h"
#include "tests/support/stand_in_emulator.h"
#include "tests/support/virtual_pad.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;
using zendrix::MainWindow;
using zendrix::PadInput;
using zendrix::PadNavigation;
using zendrix::testing::RecordingServices;
using zendrix::testing::VirtualPad;

Q_DECLARE_METATYPE(PadInput)

namespace {

// A repeat that never comes within a test: what one press does, however slowly the machine
// runs.
constexpr PadNavigation::Repeat noRepeat{.firstMs = 10 * zendrix::testing::deadlineMs,
                                         .thenMs = 10 * zendrix::testing::deadlineMs};

// Sets `input` of `pad`, in SDL's layout for game controllers.
void setInput(VirtualPad& pad, PadInput input, bool down)
{
    const auto stick = [&pad, down](SDL_GameControllerAxis axis, int pushed) {
        pad.setAxis(axis, Sint16(down ? pushed : 0));
    };
    switch (input) {
    case PadInput::DpadUp:
        return pad.setButton(SDL_CONTROLLER_BUTTON_DPAD_UP, down);
    case PadInput::DpadDown:
        return pad.setButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN, down);
    case PadInput::DpadLeft:
        return pad.setButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, down);
    case PadInput::DpadRight:
        return pad.setButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, down);
    case PadInput::StickUp:
        return stick(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    case PadInput::StickDown:
        return stick(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    case PadInput::StickLeft:
        return stick(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    case PadInput::StickRight:
        return stick(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    case PadInput::South:
        return pad.setButton(SDL_CONTROLLER_BUTTON_A, down);
    case PadInput::East:
        return pad.setButton(SDL_CONTROLLER_BUTTON_B, down);
    case PadInput::Start:
        return pad.setButton(SDL_CONTROLLER_BUTTON_START, down);
    case PadInput::Back:
        return pad.setButton(SDL_CONTROLLER_BUTTON_BACK, down);
    case PadInput::LeftShoulder:
        return pad.setButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, down);
    case PadInput::RightShoulder:
        return pad.setButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, down);
    }
}

// A window of another program, as far as the pad can tell: it counts the keys it gets.
class OtherProgram : public QWidget
{
public:
    int keys = 0;

protected:
    bool event(QEvent* event) override
    {
        keys += event->type() == QEvent::KeyPress;
        return QWidget::event(event);
    }
};

QWidget* visibleWindowNamed(const QString& name)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace

class PadNavigationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void theProgramsPadsDriveItsWindow();
    void eachInput_data();
    void eachInput();
    void theAboutWindow();
    void aMessageBoxCloses_data();
    void aMessageBoxCloses();
    void startPlaysTheGame();
    void anInactiveWindowIgnoresThePad();
    void aHeldDirectionRepeatsUntilLetGo_data();
    void aHeldDirectionRepeatsUntilLetGo();
    void aPadPulledOutMidPressStopsTheRepeat();
    void aReleaseOfAnotherInputLeavesTheRepeat_data();
    void aReleaseOfAnotherInputLeavesTheRepeat();
    void twoPadsBothWork();
    void aFloodLeavesNothingHeld();

private:
    template <typename T = QWidget> T* find(const QString& name)
    {
        return zendrix::testing::namedChild<T>(m_window.get(), name, m_standIns);
    }
    void makeWindow(zendrix::PlatformServices services, PadNavigation::Repeat repeat);
    // Presses and lets go `input` on `pad`, each once the reader has told the window of it.
    [[nodiscard]] bool tap(PadInput input, VirtualPad* pad = nullptr);
    [[nodiscard]] bool setAndWait(VirtualPad& pad, PadInput input, bool down);
    // Activates the main window again, as the window manager does when a window over it closes
    // (the offscreen platform has none).
    void reactivate();
    // The name of the main window's focused control (an editable drop-down's, not its line
    // edit's), whatever window is active.
    QString focused() const;
    // What a control shows, or for "started", "shown", "popup" and "About": how many games were
    // started and messages shown, which drop-down's list is open, whether the About window is.
    QString stateOf(const QString& name);

    QWidget m_standIns;
    std::unique_ptr<zendrix::testing::SdlJoysticks> m_sdl;
    QTemporaryDir m_folder;
    QString m_previousFolder;
    RecordingServices m_recorded;
    std::unique_ptr<MainWindow> m_window;
    zendrix::PadReader* m_reader = nullptr;
    PadNavigation* m_navigation = nullptr;
    std::unique_ptr<zendrix::testing::PadRecorder> m_heard;
    std::unique_ptr<VirtualPad> m_pad;
};

void PadNavigationTest::initTestCase()
{
    QApplication::setApplicationName(u"Zendrix"_s);
    m_sdl = std::make_unique<zendrix::testing::SdlJoysticks>();
    QVERIFY(m_sdl->started());
    // The window opens on the current folder: two ROM files, a stand-in emulator that writes its
    // arguments next to itself, and a folder.
    QVERIFY(m_folder.isValid());
    for (const QString& name : {u"galaga.zip"_s, u"pong.zip"_s})
        QVERIFY(QFile(m_folder.filePath(name)).open(QIODevice::WriteOnly));
    zendrix::testing::writeStandIn(m_folder.filePath(u"zmame"_s));
    QVERIFY(QDir(m_folder.path()).mkdir(u"roms"_s));
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_folder.path()));
}

void PadNavigationTest::cleanupTestCase()
{
    QDir::setCurrent(m_previousFolder);
    m_sdl.reset();
}

void PadNavigationTest::makeWindow(zendrix::PlatformServices services, PadNavigation::Repeat repeat)
{
    m_heard.reset();
    m_window.reset();
    // Plugged in first, the reader finds the pad as it starts.
    m_pad = std::make_unique<VirtualPad>();
    m_window = std::make_unique<MainWindow>(std::move(services));
    m_reader = new zendrix::PadReader(m_window.get());
    m_navigation = new PadNavigation(m_window.get(), m_window->padTargets(), m_reader, repeat);
    m_heard = std::make_unique<zendrix::testing::PadRecorder>(m_reader);
    m_reader->start();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
    QVERIFY(m_heard->waitForConnected(m_pad->id()));
}

void PadNavigationTest::init()
{
    m_recorded = {};
    makeWindow(m_recorded.services(), noRepeat);
}

void PadNavigationTest::cleanup()
{
    m_pad.reset();
    m_heard.reset();
    if (QWidget* about = visibleWindowNamed(u"About"_s))
        about->close();
    m_window.reset();
}

bool PadNavigationTest::setAndWait(VirtualPad& pad, PadInput input, bool down)
{
    const qsizetype from = m_heard->events.size();
    setInput(pad, input, down);
    return m_heard->waitFor({pad.id(), input, down}, from);
}

bool PadNavigationTest::tap(PadInput input, VirtualPad* pad)
{
    VirtualPad& used = pad ? *pad : *m_pad;
    return setAndWait(used, input, true) && setAndWait(used, input, false);
}

void PadNavigationTest::reactivate()
{
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

QString PadNavigationTest::focused() const
{
    QWidget* focus = m_window->focusWidget();
    if (focus && qobject_cast<QComboBox*>(focus->parentWidget()))
        focus = focus->parentWidget();
    return focus ? focus->objectName() : QString();
}

QString PadNavigationTest::stateOf(const QString& name)
{
    if (name == u"started")
        return QString::number(m_recorded.startedCalls().size());
    if (name == u"shown")
        return QString::number(m_recorded.messages.size());
    if (name == u"About")
        return visibleWindowNamed(name) ? u"open"_s : u"closed"_s;
    if (name == u"popup") {
        for (QComboBox* box : m_window->findChildren<QComboBox*>()) {
            if (box->view()->isVisible())
                return box->objectName();
        }
        return {};
    }
    QWidget* control = find(name);
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->isChecked() ? u"on"_s : u"off"_s;
    if (auto* bar = qobject_cast<QScrollBar*>(control))
        return QString::number(bar->value());
    if (auto* folders = qobject_cast<zendrix::DirectoryList*>(control))
        return QDir(m_folder.path()).relativeFilePath(folders->path());
    if (auto* files = qobject_cast<zendrix::FileList*>(control))
        return files->selectedFileName();
    if (auto* box = qobject_cast<QComboBox*>(control))
        return box->currentText();
    return u"no state"_s;
}

// As the program makes them: the reader starts once the window is on the screen.
void PadNavigationTest::theProgramsPadsDriveItsWindow()
{
    m_heard.reset();
    m_window.reset();
    m_pad = std::make_unique<VirtualPad>();
    m_window = std::make_unique<MainWindow>(m_recorded.services());
    zendrix::driveByPads(*m_window);
    auto* reader = m_window->findChild<zendrix::PadReader*>();
    QVERIFY(reader);
    m_heard = std::make_unique<zendrix::testing::PadRecorder>(reader);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(m_heard->waitForConnected(m_pad->id()));
    QVERIFY(tap(PadInput::DpadRight));
    QCOMPARE(focused(), u"Showconfig"_s);
}

void PadNavigationTest::eachInput_data()
{
    QTest::addColumn<QString>("focus");           // where the focus is first, by Tab
    QTest::addColumn<QString>("highlight");       // the row highlighted in that list first
    QTest::addColumn<QList<PadInput>>("presses"); // in turn
    QTest::addColumn<QString>("focusAfter");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("state"); // of `control` after the presses

    using I = PadInput;
    const auto row = [](const char* name, const char* focus, const char* highlight,
                        QList<PadInput> presses, const char* focusAfter, const char* control,
                        const char* state) {
        QTest::newRow(name) << QString::fromUtf8(focus) << QString::fromUtf8(highlight) << presses
                            << QString::fromUtf8(focusAfter) << QString::fromUtf8(control)
                            << QString::fromUtf8(state);
    };
    // The directions.
    row("d-pad up: the volume bar up", "volumescroll", "", {I::DpadUp}, "volumescroll",
        "volumescroll", "1");
    row("d-pad down: the next file", "filebrowser", "galaga.zip", {I::DpadDown}, "filebrowser",
        "filebrowser", "pong.zip");
    row("d-pad left: the previous control", "Showconfig", "", {I::DpadLeft}, "Startgame", "started",
        "0");
    row("d-pad right: the next control", "Startgame", "", {I::DpadRight}, "Showconfig", "shown",
        "0");
    row("d-pad right out of the last control", "Command1", "", {I::DpadRight}, "screenmode",
        "screenmode", "[Please select one]");
    row("stick up: the file before", "filebrowser", "pong.zip", {I::StickUp}, "filebrowser",
        "filebrowser", "galaga.zip");
    row("stick down: a drop-down's next item", "samplerate", "", {I::StickDown}, "samplerate",
        "samplerate", "8000");
    row("stick left: the previous control", "Tweak", "", {I::StickLeft}, "Option5", "Tweak", "off");
    row("stick right: the next control", "Tweak", "", {I::StickRight}, "stretch", "stretch", "off");
    // A works the focused control.
    // With no emulator picked, Start Game tells so.
    row("A presses a button", "Startgame", "", {I::South}, "Startgame", "shown", "1");
    row("A toggles a check box", "Tweak", "", {I::South}, "Tweak", "Tweak", "on");
    row("A toggles it back", "Tweak", "", {I::South, I::South}, "Tweak", "Tweak", "off");
    row("A selects an option button", "clockwise", "", {I::South}, "clockwise", "clockwise", "on");
    row("A opens a folder", "dirbrowser", "roms", {I::South}, "dirbrowser", "dirbrowser", "roms");
    row("A picks a file", "filebrowser", "pong.zip", {I::South}, "filebrowser", "filebrowser",
        "pong.zip");
    row("A opens a drive list", "drvbrowser", "", {I::South}, "drvbrowser", "popup", "drvbrowser");
    row("A opens a drop-down list", "Soundcard", "", {I::South}, "Soundcard", "popup", "Soundcard");
    row("A opens an editable drop-down", "screenmode", "", {I::South}, "screenmode", "popup",
        "screenmode");
    row("A picks from an open drop-down", "Soundcard", "", {I::South, I::DpadDown, I::South},
        "Soundcard", "Soundcard", "1 SoundBlaster");
    row("A picks from an open editable drop-down", "screenmode", "",
        {I::South, I::DpadDown, I::South}, "screenmode", "screenmode", "320 x 240");
    // B is Escape.
    row("B closes an open drop-down", "Soundcard", "", {I::South, I::DpadDown, I::East},
        "Soundcard", "popup", "");
    row("B leaves a closed drop-down's item", "Soundcard", "", {I::South, I::DpadDown, I::East},
        "Soundcard", "Soundcard", "");
    row("B in the main window does nothing", "Tweak", "", {I::East}, "Tweak", "Tweak", "off");
    // The buttons of their own, wherever the focus is, which stays.
    row("Start presses Start Game", "Tweak", "", {I::Start}, "Tweak", "shown", "1");
    row("Back presses Show Config", "Tweak", "", {I::Back}, "Tweak", "shown", "1");
    row("Start with a drop-down open does nothing", "Soundcard", "", {I::South, I::Start},
        "Soundcard", "shown", "0");
    row("left shoulder from the first control", "Startgame", "", {I::LeftShoulder}, "mamedrive",
        "shown", "0");
    row("left shoulder from the ROM files", "filebrowser", "", {I::LeftShoulder}, "mamedrive",
        "shown", "0");
    row("left shoulder from the emulator's drive", "mamedrive", "", {I::LeftShoulder},
        "filebrowser", "shown", "0");
    row("right shoulder from the first control", "Startgame", "", {I::RightShoulder}, "filebrowser",
        "shown", "0");
    row("right shoulder from the ROM folders", "dirbrowser", "", {I::RightShoulder}, "mamedrive",
        "shown", "0");
    row("right shoulder from the emulator's files", "mameexec", "", {I::RightShoulder},
        "filebrowser", "shown", "0");
    // Groups follow each other as their first lists do, the emulator's files (last in tab order)
    // aside.
    row("right shoulder from a check box", "Tweak", "", {I::RightShoulder}, "filebrowser", "shown",
        "0");
    row("left shoulder from a check box", "Tweak", "", {I::LeftShoulder}, "mamedrive", "shown",
        "0");
}

void PadNavigationTest::eachInput()
{
    QFETCH(QString, focus);
    QFETCH(QString, highlight);
    QFETCH(QList<PadInput>, presses);
    QFETCH(QString, focusAfter);
    QFETCH(QString, control);
    QFETCH(QString, state);

    find(focus)->setFocus(Qt::TabFocusReason);
    if (!highlight.isEmpty()) {
        auto* list = find<QListView>(focus);
        const QModelIndexList rows = list->model()->match(
            list->model()->index(0, 0), Qt::DisplayRole, highlight, 1, Qt::MatchExactly);
        QCOMPARE(rows.size(), 1);
        list->selectionModel()->setCurrentIndex(rows.front(), QItemSelectionModel::NoUpdate);
    }
    for (const PadInput input : presses)
        QVERIFY(tap(input));
    zendrix::testing::waitUntil([&] { return stateOf(control) == state; });
    QCOMPARE(stateOf(control), state);
    QCOMPARE(focused(), focusAfter);
    if (const QString open = stateOf(u"popup"_s); !open.isEmpty())
        find<QComboBox>(open)->hidePopup();
}

void PadNavigationTest::theAboutWindow()
{
    find<QPushButton>(u"AboutButton"_s)->setFocus(Qt::TabFocusReason);
    QVERIFY(tap(PadInput::South));
    QWidget* about = visibleWindowNamed(u"About"_s);
    QVERIFY(about);
    zendrix::testing::waitUntil([&] { return QApplication::activeWindow() == about; },
                                [] { return !visibleWindowNamed(u"About"_s); });
    QCOMPARE(QApplication::activeWindow(), about);

    // Escape does not close it, nor does B; Start and the shoulders leave the main window alone.
    for (const PadInput input : {PadInput::East, PadInput::Start, PadInput::RightShoulder})
        QVERIFY(tap(input));
    QCOMPARE(visibleWindowNamed(u"About"_s), about);
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
    QCOMPARE(m_recorded.startedCalls().size(), 0);
    QCOMPARE(focused(), u"AboutButton"_s);
    // A presses its one button.
    QVERIFY(tap(PadInput::South));
    QVERIFY(zendrix::testing::waitUntil([] { return !visibleWindowNamed(u"About"_s); }));
    reactivate();
    QCOMPARE(focused(), u"AboutButton"_s);
}

void PadNavigationTest::aMessageBoxCloses_data()
{
    QTest::addColumn<PadInput>("closer");
    QTest::newRow("by B") << PadInput::East;
    QTest::newRow("by A") << PadInput::South;
}

void PadNavigationTest::aMessageBoxCloses()
{
    QFETCH(PadInput, closer);
    // The real message box, which waits for the user: the pad presses "Show Config", and goes on
    // working the box while the press waits.
    makeWindow(zendrix::systemServices(), noRepeat);
    QElapsedTimer waited;
    waited.start();
    QPointer<QWidget> box;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!box && modal && modal->isActiveWindow()) {
            box = modal;
            setInput(*m_pad, closer, true);
        }
        if (box && waited.hasExpired(zendrix::testing::deadlineMs))
            box->close(); // the test fails below, and ends
    });
    watch.start(10);
    // Heard here once the press is handled: once the box it opened has closed.
    QVERIFY(setAndWait(*m_pad, PadInput::Back, true));
    watch.stop();
    QVERIFY2(!waited.hasExpired(zendrix::testing::deadlineMs), "the message box stayed open");
    QVERIFY(m_heard->events.contains({m_pad->id(), closer, true}));
    QVERIFY(box.isNull() || !box->isVisible());
    QVERIFY(setAndWait(*m_pad, PadInput::Back, false));
    QVERIFY(setAndWait(*m_pad, closer, false));
    reactivate();
    QCOMPARE(focused(), u"Startgame"_s);
}

void PadNavigationTest::startPlaysTheGame()
{
    // The real process start: the stand-in emulator records its arguments next to itself.
    makeWindow(zendrix::systemServices(), noRepeat);
    const QString emulator = m_folder.filePath(u"zmame"_s);
    QFile::remove(emulator + u".args"_s);
    // The ROM list is the first browser group; the emulator's files are picked by hand.
    QVERIFY(tap(PadInput::RightShoulder));
    QCOMPARE(focused(), u"filebrowser"_s);
    QVERIFY(tap(PadInput::DpadDown)); // from the first file to the next
    QCOMPARE(find<zendrix::FileList>(u"filebrowser"_s)->selectedFileName(), u"pong.zip"_s);
    auto* emulators = find<zendrix::FileList>(u"mameexec"_s);
    const QModelIndexList rows = emulators->model()->match(
        emulators->model()->index(0, 0), Qt::DisplayRole, u"zmame"_s, 1, Qt::MatchExactly);
    QCOMPARE(rows.size(), 1);
    emulators->setCurrentIndex(rows.front());
    QCOMPARE(emulators->selectedFileName(), u"zmame"_s);

    QVERIFY(tap(PadInput::Start));
    const QStringList expected =
        QStringList{u"pong"_s} + zendrix::testing::initialOptions.split(u' ', Qt::SkipEmptyParts);
    // Once the stand-in has written its arguments, they are all it will write.
    zendrix::testing::waitUntil([&] { return zendrix::testing::standInHasRun(emulator); });
    QCOMPARE(zendrix::testing::standInArguments(emulator), expected);
    QCOMPARE(focused(), u"filebrowser"_s);
}

void PadNavigationTest::anInactiveWindowIgnoresThePad()
{
    find(u"Tweak"_s)->setFocus(Qt::TabFocusReason);
    // Another program's window, as the emulator's would be, takes the activation.
    OtherProgram other;
    other.setWindowTitle(u"another program"_s);
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));

    for (const PadInput input : {PadInput::DpadRight, PadInput::South, PadInput::Start,
                                 PadInput::Back, PadInput::RightShoulder, PadInput::DpadUp})
        QVERIFY(tap(input));
    QCOMPARE(other.keys, 0);
    QCOMPARE(stateOf(u"Tweak"_s), u"off"_s);
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
    QCOMPARE(m_recorded.startedCalls().size(), 0);
    QCOMPARE(m_recorded.messages.size(), 0);
    QVERIFY(!m_navigation->isRepeating());

    // Back in the program, the focus is where it was, and the pad works again.
    other.hide();
    reactivate();
    QCOMPARE(focused(), u"Tweak"_s);
    QVERIFY(tap(PadInput::DpadRight));
    QCOMPARE(focused(), u"stretch"_s);
}

void PadNavigationTest::aHeldDirectionRepeatsUntilLetGo_data()
{
    QTest::addColumn<PadInput>("direction");
    QTest::newRow("d-pad") << PadInput::DpadUp;
    QTest::newRow("stick") << PadInput::StickUp;
}

void PadNavigationTest::aHeldDirectionRepeatsUntilLetGo()
{
    QFETCH(PadInput, direction);
    makeWindow(m_recorded.services(), {});
    auto* volume = find<QScrollBar>(u"volumescroll"_s);
    volume->setFocus(Qt::TabFocusReason);

    QVERIFY(setAndWait(*m_pad, direction, true));
    QCOMPARE(volume->value(), 1); // at once
    QVERIFY(zendrix::testing::waitUntil([&] { return volume->value() >= 4; },
                                        [this] { return !m_navigation->isRepeating(); }));
    QVERIFY(setAndWait(*m_pad, direction, false));
    QVERIFY(!m_navigation->isRepeating());
    const int reached = volume->value();
    // The next press acts once more, from where the repeat stopped.
    QVERIFY(tap(PadInput::DpadDown));
    QCOMPARE(volume->value(), reached - 1);
}

void PadNavigationTest::aPadPulledOutMidPressStopsTheRepeat()
{
    makeWindow(m_recorded.services(), {});
    auto* volume = find<QScrollBar>(u"volumescroll"_s);
    volume->setFocus(Qt::TabFocusReason);
    QVERIFY(setAndWait(*m_pad, PadInput::DpadUp, true));
    QVERIFY(zendrix::testing::waitUntil([&] { return volume->value() >= 2; },
                                        [this] { return !m_navigation->isRepeating(); }));

    const int pulled = m_pad->id();
    m_pad->unplug();
    QVERIFY(m_heard->waitFor({pulled, PadInput::DpadUp, false}));
    QVERIFY(!m_navigation->isRepeating());
}

void PadNavigationTest::aReleaseOfAnotherInputLeavesTheRepeat_data()
{
    QTest::addColumn<bool>("onAnotherPad");
    QTest::newRow("the pad's other direction") << false;
    QTest::newRow("the same direction of another pad") << true;
}

void PadNavigationTest::aReleaseOfAnotherInputLeavesTheRepeat()
{
    QFETCH(bool, onAnotherPad);
    makeWindow(m_recorded.services(), {});
    auto* volume = find<QScrollBar>(u"volumescroll"_s);
    volume->setFocus(Qt::TabFocusReason);
    volume->setValue(50);
    VirtualPad second;
    QVERIFY(m_heard->waitForConnected(second.id()));

    // Up is pressed first, then Down, as a thumb rolls over the d-pad (or another player holds
    // Down): Down is held now, and letting Up go leaves its repeat running.
    VirtualPad& released = onAnotherPad ? second : *m_pad;
    const PadInput first = onAnotherPad ? PadInput::DpadDown : PadInput::DpadUp;
    QVERIFY(setAndWait(released, first, true));
    QVERIFY(setAndWait(*m_pad, PadInput::DpadDown, true));
    const int held = volume->value();
    QVERIFY(setAndWait(released, first, false));
    QVERIFY(m_navigation->isRepeating());
    QVERIFY(zendrix::testing::waitUntil([&] { return volume->value() <= held - 3; },
                                        [this] { return !m_navigation->isRepeating(); }));
    QVERIFY(setAndWait(*m_pad, PadInput::DpadDown, false));
    QVERIFY(!m_navigation->isRepeating());
}

void PadNavigationTest::twoPadsBothWork()
{
    VirtualPad second;
    QVERIFY(m_heard->waitForConnected(second.id()));
    QVERIFY(tap(PadInput::DpadRight));
    QCOMPARE(focused(), u"Showconfig"_s);
    QVERIFY(tap(PadInput::DpadRight, &second));
    QCOMPARE(focused(), u"AboutButton"_s);
    // One pad's press while the other's is held: each acts.
    QVERIFY(setAndWait(*m_pad, PadInput::DpadLeft, true));
    QCOMPARE(focused(), u"Showconfig"_s);
    QVERIFY(tap(PadInput::DpadLeft, &second));
    QCOMPARE(focused(), u"Startgame"_s);
    QVERIFY(setAndWait(*m_pad, PadInput::DpadLeft, false));
}

void PadNavigationTest::aFloodLeavesNothingHeld()
{
    makeWindow(m_recorded.services(), {});
    find(u"volumescroll"_s)->setFocus(Qt::TabFocusReason);
    // Flipped as fast as the test can, until the window has heard a good many of the flips.
    QElapsedTimer flooding;
    flooding.start();
    for (int i = 0;
         m_heard->events.size() < 100 && !flooding.hasExpired(zendrix::testing::deadlineMs); ++i) {
        m_pad->setButton(SDL_CONTROLLER_BUTTON_DPAD_UP, i % 2 == 0);
        m_pad->setAxis(SDL_CONTROLLER_AXIS_LEFTY, Sint16(i % 2 == 0 ? 32767 : -32768));
        if (i % 100 == 0)
            QCoreApplication::processEvents();
    }
    QVERIFY(m_heard->events.size() >= 100);
    m_pad->setButton(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    m_pad->setAxis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    // Everything is let go now: once the last the window heard of each input is its release,
    // the reader will tell nothing more of the flood.
    const auto allLetGo = [this] {
        for (const PadInput input : {PadInput::DpadUp, PadInput::StickUp, PadInput::StickDown}) {
            for (auto event = m_heard->events.crbegin(); event != m_heard->events.crend();
                 ++event) {
                if (event->input == input) {
                    if (event->pressed)
                        return false;
                    break;
                }
            }
        }
        return true;
    };
    QVERIFY(zendrix::testing::waitUntil(allLetGo));
    QVERIFY(!m_navigation->isRepeating());
    QCOMPARE(focused(), u"volumescroll"_s);
}

QTEST_MAIN(PadNavigationTest)
#include "tst_pad_navigation.moc"
