// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as it opens: its controls, menus, tab order, shortcuts, the About window and
// the ways to close it.

#include "app/control_table.h"
#include "app/main_window.h"
#include "app/stored_picture.h"
#include "browse/directory_list.h"
#include "browse/drive_list.h"
#include "browse/file_list.h"
#include "tests/support/deadline.h"
#include "tests/support/held_reading.h"
#include "tests/support/named_child.h"
#include "tests/support/opening_state.h"
#include "tests/support/option_tables.h"
#include "tests/support/recording_services.h"
#include "tests/support/settling.h"
#include "tests/support/window_probes.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResource>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using zendrix::MainWindow;
using zendrix::testing::RecordingServices;
using zendrix::testing::visibleAboutWindow;

namespace {

// 15 twips make one logical pixel.
int px(int twips)
{
    // The divisor is a double, so the result is rounded to the nearest pixel and not cut off: 1455
    // twips give 97, and 710 twips are 47.33 and give 47.
    return qRound(twips / 15.0);
}

// Everything a user can change in the window, as text, to tell whether anything changed.
QStringList controlStates(const QWidget* window)
{
    // The states are kept in the order findChildren() gives the widgets, so two lists taken from
    // an unchanged window are equal entry by entry.
    QStringList states;
    // The search goes through all levels, so the scroll bars inside Qt's own list widgets are
    // recorded as well, and scrolling a list counts as a change.
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        QString state = widget->objectName() + u'=';
        // Push buttons, check boxes and radio buttons all pass this cast. A drive list is a combo
        // box and is recorded by its current text; widgets of other kinds, such as labels and
        // frames, are left out by the last branch.
        if (auto* button = qobject_cast<const QAbstractButton*>(widget))
            state += button->isChecked() ? u"on"_s : u"off"_s;
        else if (auto* box = qobject_cast<const QComboBox*>(widget))
            state += box->currentText();
        else if (auto* bar = qobject_cast<const QScrollBar*>(widget))
            state += QString::number(bar->value());
        else if (auto* folders = qobject_cast<const zendrix::DirectoryList*>(widget))
            state += folders->path();
        else if (auto* files = qobject_cast<const zendrix::FileList*>(widget))
            state += files->folder() + u'|' + files->selectedFileName();
        else
            continue;
        states << state;
    }
    return states;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each of its data rows, so every
// row starts with a new window and an empty record of messages and started programs. Nothing a
// test does to the window reaches the next one. Tests that need other services or a held folder
// read put their own window in m_window, which cleanup() then destroys.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void inventory_data();
    void inventory();
    void dropDownItems_data();
    void dropDownItems();
    void initialState();
    void readingAFreshWindowGivesTheOpeningReadings();
    void typedTextStaysAsTyped_data();
    void typedTextStaysAsTyped();
    void volumeBarStopsAtItsEnds();
    void tabOrder();
    void fonts();
    void pictures();
    void everyControlHasAnAccessibleName();
    void labelsNameTheirControls_data();
    void labelsNameTheirControls();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void controlsFrameIsAboveGameConfiguration();
    void controlLookupNamesWhatIsMissing();

    void menus();
    void menuItemsWithoutCommandDoNothing_data();
    void menuItemsWithoutCommandDoNothing();
    void shortcutsWorkFromEveryControl_data();
    void shortcutsWorkFromEveryControl();

    void aboutWindow_data();
    void aboutWindow();
    void aboutOpensAfreshAndIgnoresEscape();
    void aboutFollowsTheMovedMainWindow_data();
    void aboutFollowsTheMovedMainWindow();

    void aFolderBothGroupsShowIsToldGoneOnce();

    void closing_data();
    void closing();
    void aFolderReadThatHangsLeavesTheWindowWorking();
    void aReadThatEndsUnderAMessageBoxIsShownOnceItGoes();

private:
    template <typename T = QWidget> T* find(const QString& name)
    {
        return zendrix::testing::namedChild<T>(m_window.get(), name, m_standIns);
    }
    // Looks in a window given by the caller. The About window needs this, since names such as
    // Command1, Image1 and Frame1 occur in it and in the main window alike.
    template <typename T = QWidget> T* findIn(const QWidget* window, const QString& name)
    {
        return zendrix::testing::namedChild<T>(window, name, m_standIns);
    }

    QWidget m_standIns; // what find() hands back for a control that is missing
    // Declared before the window and so destroyed after it: the services handed to the window
    // record into this object.
    RecordingServices m_recorded;
    std::unique_ptr<MainWindow> m_window;
};

void MainWindowTest::initTestCase()
{
    QApplication::setApplicationName(u"Zendrix"_s);
}

void MainWindowTest::init()
{
    // Emptied before the services are taken from it, so that the message and start counts in a
    // test are its own.
    m_recorded = {};
    m_window = std::make_unique<MainWindow>(m_recorded.services());
    m_window->show();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // checks depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // The folder lists are read in the background; without this wait a test could see lists that
    // are still filling.
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
}

void MainWindowTest::cleanup()
{
    // A failed check returns from its test at once, so an About window can still be open here. It
    // is closed before the main window is destroyed.
    if (QWidget* about = visibleAboutWindow())
        about->close();
    m_window.reset();
}

// One row per control, with the control's object name as the row's tag. Positions are in twips and
// relative to the container, where "client" is the window's central widget.
void MainWindowTest::inventory_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");

    // Takes plain literals for the names and turns them into the QString columns that QFETCH asks
    // for; the types must match those of addColumn() exactly.
    const auto row = [](const char* name, const char* kind, const char* container,
                        const QString& caption, QRect twips) {
        QTest::newRow(name) << QString::fromLatin1(kind) << QString::fromLatin1(container)
                            << caption << twips;
    };
    const char* client = "client";
    // As a worked row: 480, 0, 7575, 1575 twips are expected as 32, 0, 505, 105 pixels.
    row("Picture2", "QLabel", client, {}, {480, 0, 7575, 1575});
    row("Frame7", "QGroupBox", client, u"Controls"_s, {2520, 7320, 1215, 855});
    row("Frame6", "QGroupBox", client, u"Locate Your Mame Folder"_s, {120, 1680, 3735, 1935});
    row("Frame3", "QGroupBox", client, u"Arcade Game Rom List & Directory"_s,
        {3960, 1680, 4575, 4695});
    row("Frame1", "QGroupBox", client, u"Game Configuration"_s, {120, 3720, 3735, 4575});
    row("Command1", "QPushButton", client, u"Exit Zendrix"_s, {3960, 7920, 1455, 375});
    row("AboutButton", "QPushButton", client, u"About"_s, {3960, 7440, 1455, 375});
    row("Showconfig", "QPushButton", client, u"Show Config"_s, {3960, 6960, 1455, 375});
    row("Startgame", "QPushButton", client, u"Start Game"_s, {3960, 6480, 1455, 375});
    row("Image1", "QLabel", client, {}, {5520, 6480, 3030, 1830});
    row("Option4", "QRadioButton", "Frame7", u"Joystick"_s, {120, 240, 975, 195});
    row("Option5", "QRadioButton", "Frame7", u"Keyboard"_s, {120, 480, 975, 255});
    // Not every measure is a whole number of pixels: this top of 200 twips is 13.33 and is
    // expected at 13. The caption is left empty, because the drive shown depends on the machine.
    row("mamedrive", "zendrix::DriveList", "Frame6", {}, {120, 200, 2055, 315});
    row("mamedir", "zendrix::DirectoryList", "Frame6", {}, {120, 480, 2055, 1380});
    row("mameexec", "zendrix::FileList", "Frame6", {}, {2280, 240, 1335, 1620});
    row("filebrowser", "zendrix::FileList", "Frame3", {}, {120, 240, 2175, 4350});
    row("drvbrowser", "zendrix::DriveList", "Frame3", {}, {2400, 240, 2055, 315});
    row("dirbrowser", "zendrix::DirectoryList", "Frame3", {}, {2400, 720, 2055, 3855});
    row("Label1_0", "QLabel", "Frame1", u"ScreenMode Selection"_s, {120, 240, 1815, 255});
    row("Label3", "QLabel", "Frame1", u"Monitor Type"_s, {2160, 240, 1455, 255});
    row("screenmode", "QComboBox", "Frame1", u"[Please select one]"_s, {120, 480, 1935, 315});
    row("Monitor", "QComboBox", "Frame1", u"Select Type"_s, {2160, 480, 1455, 315});
    row("Tweak", "QCheckBox", "Frame1", u"Tweak"_s, {120, 840, 855, 255});
    row("stretch", "QCheckBox", "Frame1", u"Stretch"_s, {1200, 840, 855, 255});
    row("tripple", "QCheckBox", "Frame1", u"Tripple Buffer"_s, {2160, 840, 1335, 255});
    row("scanlines", "QCheckBox", "Frame1", u"Scanlines"_s, {120, 1080, 1095, 255});
    row("vsync", "QCheckBox", "Frame1", u"Vsync"_s, {1200, 1080, 855, 255});
    row("Frame2", "QGroupBox", "Frame1", u"Orientation"_s, {120, 1320, 975, 975});
    row("Frame8", "QGroupBox", "Frame1", u"Depth"_s, {1200, 1320, 855, 975});
    row("Frame4", "QGroupBox", "Frame1", u"Flip Screen"_s, {2160, 1320, 975, 975});
    row("Label1_1", "QLabel", "Frame1", u"Sound Configuration"_s, {120, 2280, 1815, 255});
    row("meter", "QLabel", "Frame1", u"0  .  .  .         Volume Control         .  .  .  .  12"_s,
        {400, 2520, 3135, 255});
    row("volumescroll", "QScrollBar", "Frame1", {}, {120, 2760, 3495, 255});
    row("Label2_1", "QLabel", "Frame1", u"Soundcard Type"_s, {120, 3000, 2295, 255});
    // No caption here means an empty text field: this box opens without the kind of prompt that
    // screenmode, Monitor and samplerate show.
    row("Soundcard", "QComboBox", "Frame1", {}, {120, 3240, 3495, 315});
    row("Label2_0", "QLabel", "Frame1", u"Sample Rate"_s, {120, 3600, 1095, 255});
    row("samplerate", "QComboBox", "Frame1", u"[Select]"_s, {120, 3840, 1215, 315});
    row("audiotype", "QCheckBox", "Frame1", u"Stereo"_s, {1440, 3840, 855, 255});
    row("fmsound", "QCheckBox", "Frame1", u"YM-3812"_s, {1440, 4080, 975, 255});
    row("clockwise", "QRadioButton", "Frame2", u"CW"_s, {120, 240, 615, 255});
    row("anticlock", "QRadioButton", "Frame2", u"CCW"_s, {120, 480, 735, 255});
    row("norot", "QRadioButton", "Frame2", u"None"_s, {120, 720, 735, 195});
    row("depth", "QRadioButton", "Frame8", u"8bit"_s, {120, 240, 615, 255});
    // The width of 710 twips is 47.33 pixels, so 47 is expected.
    row("depthb", "QRadioButton", "Frame8", u"16bit"_s, {120, 480, 710, 255});
    row("autodep", "QRadioButton", "Frame8", u"Auto"_s, {120, 720, 735, 195});
    row("flipx", "QRadioButton", "Frame4", u"Flip-X"_s, {120, 240, 735, 255});
    row("flipy", "QRadioButton", "Frame4", u"Flip-Y"_s, {120, 480, 735, 255});
    row("noflip", "QRadioButton", "Frame4", u"None"_s, {120, 720, 735, 195});
}

void MainWindowTest::inventory()
{
    QFETCH(QString, kind);
    QFETCH(QString, container);
    QFETCH(QString, caption);
    QFETCH(QRect, twips);

    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // All matches are fetched, not the first one, so that a second control of the same name fails
    // the test too.
    const auto named = m_window->findChildren<QWidget*>(name);
    QCOMPARE(named.size(), 1);
    QWidget* control = named.front();
    // inherits() compares class names, namespace included, and accepts subclasses; on failure the
    // message gives the class the control really has.
    QVERIFY2(control->inherits(kind.toLatin1().constData()), control->metaObject()->className());
    QCOMPARE(control->parentWidget()->objectName(), container);
    // geometry() is relative to the parent, so these numbers mean something only once the parent
    // has been checked above.
    QCOMPARE(control->geometry(),
             QRect(px(twips.x()), px(twips.y()), px(twips.width()), px(twips.height())));

    // Stays empty for kinds that have no caption, such as lists and scroll bars, and for drive
    // lists, which the combo box branch shuts out. Their rows expect an empty caption.
    QString shown;
    if (auto* frame = qobject_cast<QGroupBox*>(control))
        shown = frame->title();
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        shown = button->text();
    else if (auto* label = qobject_cast<QLabel*>(control))
        shown = label->text();
    else if (auto* box = qobject_cast<QComboBox*>(control);
             box && !control->inherits("zendrix::DriveList"))
        shown = box->currentText();
    QCOMPARE(shown, caption);
}

// Takes the items from the tables that the tests share, with the box's object name as the tag.
void MainWindowTest::dropDownItems_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("editable");
    for (const zendrix::testing::DropDownBox& box : zendrix::testing::dropDownBoxes)
        QTest::newRow(box.name) << box.itemTexts() << box.editable;
}

void MainWindowTest::dropDownItems()
{
    QFETCH(QStringList, items);
    QFETCH(bool, editable);
    auto* box = find<QComboBox>(QString::fromLatin1(QTest::currentDataTag()));
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    QCOMPARE(shown, items);
    QCOMPARE(box->isEditable(), editable);
    // An index of -1 means that no item is chosen: the prompt in the box is text of its own and
    // must not be one of the items, as the next check tells.
    QCOMPARE(box->currentIndex(), -1);
    QVERIFY(!items.contains(box->currentText()));

    // The open list shows every item at once, with no scroll bar.
    box->setEnabled(true);
    // The box is enabled first because Monitor starts disabled. The popup is opened from code, so
    // no click has to hit the arrow.
    box->showPopup();
    QAbstractItemView* list = box->view();
    QVERIFY(zendrix::testing::waitUntil([&] { return list->isVisible(); }));
    QVERIFY(!list->verticalScrollBar()->isVisible());
    for (int row = 0; row < box->count(); ++row) {
        const QRect shown = list->visualRect(box->model()->index(row, 0));
        // QRect::bottom() is the last pixel row inside the rectangle, hence the strict comparison:
        // a row with top 80 and height 20 ends at 99 and just fits a viewport 100 high.
        QVERIFY2(shown.top() >= 0 && shown.bottom() < list->viewport()->height(),
                 qPrintable(items[row]));
    }
    box->hidePopup();
}

void MainWindowTest::initialState()
{
    // The check box "tripple" is left out of this list because it starts checked, as the next
    // check tells.
    for (const char* name : {"Tweak", "stretch", "scanlines", "vsync", "audiotype", "fmsound"})
        QVERIFY2(!find<QCheckBox>(QString::fromLatin1(name))->isChecked(), name);
    QVERIFY(find<QCheckBox>(u"tripple"_s)->isChecked());
    // No radio button is on, not even "None" or "Auto". The user cannot click back to this state,
    // so it can be seen only in a fresh window.
    for (QRadioButton* button : m_window->findChildren<QRadioButton*>())
        QVERIFY2(!button->isChecked(), qPrintable(button->objectName()));

    QCOMPARE(find<QComboBox>(u"Soundcard"_s)->currentText(), QString());
    auto* monitor = find<QComboBox>(u"Monitor"_s);
    // Monitor is the drop-down that starts disabled, which is also why the list of focusable
    // controls leaves it out.
    QVERIFY(!monitor->isEnabled());
    QCOMPARE(monitor->currentText(), u"Select Type"_s);

    auto* volume = find<QScrollBar>(u"volumescroll"_s);
    QCOMPARE(volume->orientation(), Qt::Horizontal);
    QCOMPARE(volume->value(), 0);
    QCOMPARE(volume->minimum(), 0);
    QCOMPARE(volume->maximum(), 12);
    // Single and page step are both 1, so a click on an arrow and a click in the track move the
    // volume by the same amount; volumeBarStopsAtItsEnds() clicks both.
    QCOMPARE(volume->singleStep(), 1);
    QCOMPARE(volume->pageStep(), 1);

    QCOMPARE(QApplication::focusWidget(), find(u"Startgame"_s));

    // The client area below the menu bar has its size, and the window does not resize.
    QCOMPARE(m_window->centralWidget()->size(), QSize(574, 558));
    // In pixels this is 211, 116, the starting point that the rows of
    // aboutFollowsTheMovedMainWindow() move away from.
    QCOMPARE(m_window->centralWidget()->mapToGlobal(QPoint(0, 0)), QPoint(px(3165), px(1740)));
    // Equal minimum and maximum sizes are what keeps the window from being resized.
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    QCOMPARE(m_window->centralWidget()->palette().color(QPalette::Window), QColor(3, 0, 67));
    QCOMPARE(m_window->windowTitle(),
             u"Zendrix V0.001 \u2014 \u00a9 2026 the Zendrix developers"_s);
}

void MainWindowTest::readingAFreshWindowGivesTheOpeningReadings()
{
    // Both file lists show the folder the test runs in, with no file selected.
    zendrix::ControlReadings expected = zendrix::testing::openingReadings();
    // The two folders are filled in here because they depend on where the test runs and cannot
    // stand in a shared table.
    expected.emulatorFolder = QDir::currentPath();
    expected.romFolder = QDir::currentPath();
    QCOMPARE(m_window->readControls(), expected);
}

void MainWindowTest::typedTextStaysAsTyped_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    // The number of items the box must still have after Enter.
    QTest::addColumn<int>("items");
    QTest::newRow("an item in other letter case") << u"screenmode"_s << u"320 X 200"_s << 7;
    // An item's first characters are not completed to the item.
    QTest::newRow("the start of an item") << u"samplerate"_s << u"4"_s << 4;
    QTest::newRow("the start of a screen mode") << u"screenmode"_s << u"10"_s << 7;
}

void MainWindowTest::typedTextStaysAsTyped()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(int, items);
    auto* dropDown = find<QComboBox>(box);
    // An editable combo box gets a completer from Qt by default, one that ignores letter case and
    // completes inline. It would turn "4" into a whole item, so there must be none.
    QCOMPARE(dropDown->completer(), nullptr);
    // With the whole text selected, the first key replaces the prompt instead of adding to it.
    dropDown->lineEdit()->selectAll();
    QTest::keyClicks(dropDown->lineEdit(), typed);
    QCOMPARE(dropDown->lineEdit()->text(), typed);
    // By default an editable combo box puts the entered text into its list on Enter, so the text
    // and the item count are checked after this key.
    QTest::keyClick(dropDown->lineEdit(), Qt::Key_Return);
    QCOMPARE(dropDown->currentText(), typed);
    QCOMPARE(dropDown->count(), items); // Enter adds no item
}

void MainWindowTest::volumeBarStopsAtItsEnds()
{
    auto* volume = find<QScrollBar>(u"volumescroll"_s);
    // Both points lie just inside the ends of the bar, where its arrow buttons are. With the bar
    // 233 wide and 17 high, they are at x 2 and x 230, both at y 8.
    const QPoint leftArrow(2, volume->height() / 2);
    const QPoint rightArrow(volume->width() - 3, volume->height() / 2);

    QTest::mouseClick(volume, Qt::LeftButton, {}, leftArrow);
    QCOMPARE(volume->value(), 0);
    QTest::mouseClick(volume, Qt::LeftButton, {}, rightArrow);
    QCOMPARE(volume->value(), 1);
    // Eleven clicks take the bar from 1 to 12; the other nine must change nothing.
    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(volume, Qt::LeftButton, {}, rightArrow);
    QCOMPARE(volume->value(), 12);
    // The handle stands at the right end now, so a point at a quarter of the width is in the track
    // to its left: 12 goes down to 11.
    QTest::mouseClick(volume, Qt::LeftButton, {}, QPoint(volume->width() / 4, leftArrow.y()));
    QCOMPARE(volume->value(), 11); // a click in the track moves it by one, too

    // The arrow keys move it the way they point.
    volume->setFocus();
    QTest::keyClick(volume, Qt::Key_Left);
    QCOMPARE(volume->value(), 10);
    QTest::keyClick(volume, Qt::Key_Right);
    QCOMPARE(volume->value(), 11);
}

// The controls that take the focus, in tab order.
QStringList focusableControlNames()
{
    // tabOrder() depends on the order of this list, while shortcutsWorkFromEveryControl_data()
    // makes one row of each name. Picture2, the banner, is in it because it takes the focus by
    // Tab; Monitor is not, being disabled.
    return {u"Startgame"_s,  u"Showconfig"_s, u"AboutButton"_s, u"Command1"_s,     u"screenmode"_s,
            u"samplerate"_s, u"Soundcard"_s,  u"filebrowser"_s, u"dirbrowser"_s,   u"drvbrowser"_s,
            u"mamedrive"_s,  u"mamedir"_s,    u"Option4"_s,     u"Option5"_s,      u"Tweak"_s,
            u"stretch"_s,    u"scanlines"_s,  u"depth"_s,       u"depthb"_s,       u"vsync"_s,
            u"tripple"_s,    u"fmsound"_s,    u"audiotype"_s,   u"volumescroll"_s, u"Picture2"_s,
            u"clockwise"_s,  u"anticlock"_s,  u"flipx"_s,       u"flipy"_s,        u"mameexec"_s,
            u"norot"_s,      u"autodep"_s,    u"noflip"_s};
}

void MainWindowTest::tabOrder()
{
    // The focus chain visits the controls in tab order. (Tab itself moves into an option group
    // once and the arrow keys move within it, as radio buttons do.)
    const QStringList expected = focusableControlNames();
    // The focus chain is a ring that also runs through labels, frames and Qt's inner widgets.
    // Names that are not expected are passed over, and a name is taken once.
    QStringList chain;
    QWidget* start = find(u"Startgame"_s);
    QWidget* widget = start;
    do {
        if (expected.contains(widget->objectName()) && !chain.contains(widget->objectName()))
            chain << widget->objectName();
        // The end is tested after the step, since the walk begins at the very widget that ends it.
        widget = widget->nextInFocusChain();
    } while (widget != start);
    // Comparing whole lists finds a control that is missing from the chain as well as one out of
    // its place.
    QCOMPARE(chain, expected);

    QCOMPARE(find(u"Monitor"_s)->isEnabled(), false); // holds its place but takes no focus

    QWidget* exit = find(u"Command1"_s);
    exit->setFocus(Qt::TabFocusReason);
    // A real Tab key from the last button, to see that the focus moves as the chain says:
    // screenmode follows Command1.
    QTest::keyClick(exit, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), find(u"screenmode"_s));
}

void MainWindowTest::fonts()
{
    const auto fontOf = [this](const char* name) {
        return find(QString::fromLatin1(name))->font();
    };
    // The classic face where it is installed, else the face the captions were fitted to.
    const QStringList installed = QFontDatabase::families();
    // Which face is right depends on the fonts installed on the machine, so the expected name is
    // chosen while the test runs.
    const auto faceOf = [&installed](const QString& classic, const QString& fallback) {
        return installed.contains(classic) ? classic : fallback;
    };
    const QString window = faceOf(u"MS Sans Serif"_s, u"Liberation Sans"_s);

    const QFont label = fontOf("Label2_0");
    QCOMPARE(label.family(), faceOf(u"Comic Sans MS"_s, u"Comic Neue"_s));
    QVERIFY(label.bold() && label.underline());
    // At 96 dpi, 8.25 points are 11 pixels (8.25 * 96 / 72); the inner frames' 6.75 points are 9.
    QCOMPARE(label.pointSizeF(), 8.25);
    // QFont tells which face was asked for, QFontInfo which one is really used. They differ when
    // Qt puts another face in place of a missing one.
    QCOMPARE(QFontInfo(label).family(), label.family()); // installed by the install step

    const QFont frame = fontOf("Frame3");
    QCOMPARE(frame.family(), window);
    QVERIFY(frame.bold() && frame.underline());

    const QFont innerFrame = fontOf("Frame8");
    QCOMPARE(innerFrame.family(), faceOf(u"Small Fonts"_s, u"Liberation Sans"_s));
    QCOMPARE(innerFrame.pointSizeF(), 6.75);
    QVERIFY(!innerFrame.bold());

    // Controls inside a bold, underlined frame keep the window's plain font.
    for (const char* name : {"Tweak", "screenmode", "meter", "clockwise", "Option4", "mamedir"}) {
        // Qt hands a parent's font down to children that set none of their own, so a frame's bold
        // or underline would show up here.
        const QFont font = fontOf(name);
        QCOMPARE(font.family(), window);
        QCOMPARE(QFontInfo(font).family(), window);
        QVERIFY2(!font.bold() && !font.underline(), name);
    }
    // Names and typed text are shaped and kerned; the fixed captions are set glyph by glyph.
    for (const char* name : {"mamedrive", "mamedir", "mameexec", "filebrowser", "drvbrowser",
                             "dirbrowser", "screenmode", "samplerate"}) {
        // File names and typed text can be in scripts such as Arabic, whose letters join only when
        // the text is shaped.
        const QFont font = fontOf(name);
        QVERIFY2(!(font.styleStrategy() & QFont::PreferNoShaping) && font.kerning(), name);
    }
    for (const char* name : {"Tweak", "meter", "Frame3", "Frame8", "Label2_0", "Startgame"}) {
        const QFont font = fontOf(name);
        QVERIFY2((font.styleStrategy() & QFont::PreferNoShaping) && !font.kerning(), name);
    }
    // A drop-down box's text field and list show its own font, not its frame's.
    for (const char* name : {"screenmode", "Soundcard", "drvbrowser"}) {
        // The drive list is found as a combo box, since it derives from one.
        auto* box = find<QComboBox>(QString::fromLatin1(name));
        QCOMPARE(box->view()->font(), box->font());
        // A box that is not editable has no line edit, and lineEdit() is then null.
        if (box->lineEdit())
            QCOMPARE(box->lineEdit()->font(), box->font());
    }
}

void MainWindowTest::pictures()
{
    auto* banner = find<QLabel>(u"Picture2"_s);
    // The picture is 500 x 120 while its label is 505 x 105. With scaled contents off it keeps its
    // own size and is not stretched to the label.
    QCOMPARE(banner->pixmap().size(), QSize(500, 120));
    QVERIFY(!banner->hasScaledContents());
    // A label takes no focus by default; the banner must, because it has a place in the tab order.
    QCOMPARE(banner->focusPolicy() & Qt::TabFocus, Qt::TabFocus);

    auto* image = find<QLabel>(u"Image1"_s);
    QVERIFY(image->hasScaledContents());
    QCOMPARE(image->frameShape(), QFrame::Box);
    QCOMPARE(image->lineWidth(), 1);
    // On a 96-dpi screen it holds its picture ready-scaled to its inside; on every screen it
    // looks exactly as the 320 x 240 picture stretched there.
    const bool at96Dpi = image->devicePixelRatio() == 1.0;
    // The label is 3030 x 1830 twips, 202 x 122 pixels; less the 1-pixel frame on each side, 200 x
    // 120 are left for the picture. On screens of another ratio it keeps the full 320 x 240 and is
    // scaled as it is drawn.
    QCOMPARE(image->pixmap().size(), at96Dpi ? QSize(200, 120) : QSize(320, 240));
    const QResource stored(u":/pictures/author.picture"_s);
    // The view only points at the resource's bytes, so the resource object has to be there while
    // the picture is decoded.
    const QImage author = zendrix::storedPictureImage(QByteArrayView(stored.data(), stored.size()));
    QCOMPARE(author.size(), QSize(320, 240));
    // A label of the same frame, size and picture, left to do the stretching itself, gives the
    // image to compare with.
    QLabel stretched;
    stretched.setFrameStyle(image->frameStyle());
    stretched.setScaledContents(true);
    stretched.setPixmap(QPixmap::fromImage(author));
    stretched.resize(image->size());
    // Both grabs are brought to one format first, since images that differ in format do not
    // compare equal even when they look the same.
    QCOMPARE(image->grab().toImage().convertToFormat(QImage::Format_RGB32),
             stretched.grab().toImage().convertToFormat(QImage::Format_RGB32));

    const QList<QSize> iconSizes = m_window->windowIcon().availableSizes();
    QVERIFY(iconSizes.contains(QSize(32, 32)));
    QVERIFY(iconSizes.contains(QSize(16, 16)));
    for (const QString& icon : {u":/pictures/zendrix-32.png"_s, u":/pictures/zendrix-16.png"_s}) {
        const QImage picture(icon);
        // colorCount() is 0 for a picture without a colour table, and for one that did not load,
        // so the lower bound matters as much as the limit of 16.
        QVERIFY2(picture.colorCount() > 0 && picture.colorCount() <= 16, qPrintable(icon));
    }
}

// The labels that name a control to a screen reader.
QList<QWidget*> namingLabels(QWidget* control)
{
    // Only QLabel objects are kept. Qt reports the surrounding group box under the same relation,
    // as labelsNameTheirControls() shows, and a frame's title does not name the single control.
    QList<QWidget*> labels;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    for (const auto& [other, relation] : accessible->relations(QAccessible::Label)) {
        if (auto* label = qobject_cast<QLabel*>(other->object()))
            labels << label;
    }
    return labels;
}

void MainWindowTest::everyControlHasAnAccessibleName()
{
    // Named by its own accessible name, or by a label a screen reader reads with it.
    for (QWidget* control : m_window->centralWidget()->findChildren<QWidget*>()) {
        if (control->objectName().isEmpty() || control->objectName().startsWith(u"qt_"))
            continue; // the inner parts of Qt's own widgets
        // This is the name a screen reader is given, which Qt may take from the control's text
        // when no accessible name is set.
        const QString name =
            QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty() || !namingLabels(control).isEmpty(),
                 qPrintable(control->objectName()));
        // An ampersand in a name would be a leftover access-key mark. Frame3 is excepted because
        // its caption really contains one, in "Rom List & Directory".
        QVERIFY2(!name.contains(u'&') || control->objectName() == u"Frame3",
                 qPrintable(control->objectName()));
    }
}

void MainWindowTest::labelsNameTheirControls_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name"); // the control's own name: no other than Qt gives it
    QTest::addColumn<QString>("value");

    // A drop-down is called by its value, or by its label while it has none.
    QTest::newRow("screenmode") << u"Label1_0"_s << u"screenmode"_s << u"[Please select one]"_s
                                << u"[Please select one]"_s;
    QTest::newRow("Monitor") << u"Label3"_s << u"Monitor"_s << u"Select Type"_s << u"Select Type"_s;
    // This box is empty when the window opens, so its name comes from its label and its value is
    // empty.
    QTest::newRow("Soundcard") << u"Label2_1"_s << u"Soundcard"_s << u"Soundcard Type"_s
                               << QString();
    QTest::newRow("samplerate") << u"Label2_0"_s << u"samplerate"_s << u"[Select]"_s
                                << u"[Select]"_s;
    QTest::newRow("volumescroll") << u"meter"_s << u"volumescroll"_s
                                  << u"0  .  .  .         Volume Control         .  .  .  .  12"_s
                                  << u"0"_s;
}

void MainWindowTest::labelsNameTheirControls()
{
    QFETCH(QString, label);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QWidget* labelWidget = find(label);
    QWidget* controlWidget = find(control);
    QAccessibleInterface* labelled = QAccessible::queryAccessibleInterface(controlWidget);
    QAccessibleInterface* naming = QAccessible::queryAccessibleInterface(labelWidget);

    // The label is the control's label, and the group its group; nothing else names it.
    QStringList labels;
    // The relation is followed from the control to whatever names it. The group Frame1 is expected
    // after the label, because all the controls in these rows lie in "Game Configuration".
    for (const auto& [other, relation] : labelled->relations(QAccessible::Label))
        labels << other->object()->objectName();
    QCOMPARE(labels, (QStringList{label, u"Frame1"_s}));
    QList<QObject*> named;
    // The same link is now followed from the label's side: a label tied to a second control would
    // show up here.
    for (const auto& [other, relation] : naming->relations(QAccessible::Labelled))
        named << other->object();
    QCOMPARE(named, QList<QObject*>{controlWidget});
    QCOMPARE(labelled->text(QAccessible::Name), name);
    QCOMPARE(labelled->text(QAccessible::Value), value);

    // No access key: Alt and the label's first letter leave the focus where it was.
    QVERIFY(!labelled->text(QAccessible::Accelerator).contains(u"Alt"_s));
    const QString caption = qobject_cast<QLabel*>(labelWidget)->text();
    // A caption with an ampersand before a letter would give an Alt key sequence; without one the
    // sequence is empty.
    QVERIFY(QKeySequence::mnemonic(caption).isEmpty());
    QWidget* start = find(u"Startgame"_s);
    QCOMPARE(QApplication::focusWidget(), start);
    // For Label3, "Monitor Type", this is Alt+M. The key goes to Start Game, which holds the focus
    // in a fresh window.
    QTest::keyClick(start, caption.at(0).toLatin1(), Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), start);
}

void MainWindowTest::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    // Key and modifiers travel as plain ints, a type that Qt Test's columns know without more ado,
    // and are cast back when the key is sent.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    for (const char* button : {"Startgame", "Showconfig", "AboutButton", "Command1"}) {
        QTest::addRow("%s, Enter", button)
            << QString::fromLatin1(button) << int(Qt::Key_Return) << int(Qt::NoModifier);
        // Qt tells the two Enter keys apart: the main one is Key_Return, the one on the keypad
        // Key_Enter with the keypad modifier. Each button must answer to both.
        QTest::addRow("%s, keypad Enter", button)
            << QString::fromLatin1(button) << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
}

void MainWindowTest::enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // "Start Game" holds the focus from the start; the others get it by Tab.
    if (button != u"Startgame")
        find(button)->setFocus(Qt::TabFocusReason);
    // The key is sent to the widget with the focus, so this makes sure that it reaches the button
    // the row is about.
    QCOMPARE(QApplication::focusWidget(), find(button));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));

    // No emulator is picked: Start Game tells so, and Show Config shows the command line.
    QCOMPARE(m_recorded.startedCalls().size(), 0);
    // The conditional applies to the whole comparison on its left: one message for Show Config or
    // Start Game, none for About and Exit.
    QCOMPARE(m_recorded.messages.size(), button == u"Showconfig" || button == u"Startgame" ? 1 : 0);
    QCOMPARE(visibleAboutWindow() != nullptr, button == u"AboutButton");
    QCOMPARE(m_window->isVisible(), button != u"Command1");
}

void MainWindowTest::controlsFrameIsAboveGameConfiguration()
{
    // "Controls" lies inside the rectangle of "Game Configuration" and must stay clickable.
    auto* joystick = find<QRadioButton>(u"Option4"_s);
    // In the client area the centre falls at 208, 510: the frame is at 168, 488, the button at 8,
    // 16 in it, its middle at 32, 6. "Game Configuration" covers 8 to 256 across and 248 to 552
    // down, so the point lies in both frames.
    const QPoint centre = joystick->mapTo(m_window->centralWidget(), joystick->rect().center());
    // childAt() gives the topmost widget at the point. This is the check of the stacking; the
    // click below is sent straight to the button and would reach it even if it were covered.
    QCOMPARE(m_window->centralWidget()->childAt(centre), joystick);
    QTest::mouseClick(joystick, Qt::LeftButton);
    QVERIFY(joystick->isChecked());
}

// The window resolves its controls by name and kind as it is built; a table that lacks one
// stops the program with this problem.
void MainWindowTest::controlLookupNamesWhatIsMissing()
{
    QWidget client;
    // A table of one control is enough to try the three outcomes: found, no such name, and right
    // name but wrong kind.
    constexpr zendrix::ControlSpec specs[] = {
        {u"Startgame", zendrix::ControlKind::CommandButton, {}, u"Start Game", 0, 0, 1455, 375, 0},
    };
    const QHash<QString, QWidget*> built = zendrix::buildControls(&client, specs);

    // The result carries either the control and an empty problem, or no control and the reason.
    const auto button = zendrix::findControl<QPushButton>(built, u"Startgame");
    QVERIFY(button.control);
    QCOMPARE(button.control->text(), u"Start Game"_s);
    QCOMPARE(button.problem, QString());

    const auto missing = zendrix::findControl<QPushButton>(built, u"Showconfig");
    QCOMPARE(missing.control, nullptr);
    QCOMPARE(missing.problem, u"no control is named Showconfig"_s);

    // The name exists, but the kind asked for does not fit, so no pointer of the wrong type is
    // handed out and the problem names both classes.
    const auto wrongKind = zendrix::findControl<QCheckBox>(built, u"Startgame");
    QCOMPARE(wrongKind.control, nullptr);
    QCOMPARE(wrongKind.problem, u"the control Startgame is a QPushButton, not a QCheckBox"_s);
}

void MainWindowTest::menus()
{
    const QList<QAction*> titles = m_window->menuBar()->actions();
    QCOMPARE(titles.size(), 2);
    QCOMPARE(titles[0]->text(), u"File Menu"_s);
    QCOMPARE(titles[0]->menu()->objectName(), u"file"_s);
    QCOMPARE(titles[1]->text(), u"Live Update"_s);
    QCOMPARE(titles[1]->menu()->objectName(), u"Update"_s);

    // Makes one line per item, of object name, text and shortcut. An item with no shortcut ends in
    // a bare bar.
    const auto items = [](QAction* title) {
        QStringList rows;
        for (QAction* item : title->menu()->actions()) {
            // The hyphen rows are items, not separators; every item is enabled and visible.
            if (item->isSeparator() || !item->isEnabled() || !item->isVisible())
                rows << u"not an ordinary item:"_s;
            // For an item that is a separator, disabled or hidden, an extra line stands before
            // this one, so the comparison with the expected list fails and shows which item it
            // was.
            rows << item->objectName() + u'|' + item->text() + u'|' +
                        item->shortcut().toString(QKeySequence::PortableText);
        }
        return rows;
    };
    QCOMPARE(items(titles[0]),
             (QStringList{u"LoadConfig|Load Config|Ctrl+L"_s, u"Saveconfig|Save Config|Ctrl+S"_s,
                          u"none|-------------------|"_s, u"Aboutmenu|About|Ctrl+A"_s,
                          u"Exit|Exit|Ctrl+X"_s}));
    QCOMPARE(items(titles[1]), (QStringList{u"coreup|Core Update >0.001|"_s,
                                            u"none2|-------------------------------|"_s,
                                            u"Betarom|Latest Beta Roms|"_s}));
}

void MainWindowTest::menuItemsWithoutCommandDoNothing_data()
{
    QTest::addColumn<QString>("item");
    for (const char* item : {"LoadConfig", "Saveconfig", "none", "coreup", "none2", "Betarom"})
        QTest::newRow(item) << QString::fromLatin1(item);
}

void MainWindowTest::menuItemsWithoutCommandDoNothing()
{
    QFETCH(QString, item);
    // The state is taken before the item is used, so that each row is compared with its own
    // window.
    const QStringList before = controlStates(m_window.get());
    // Hidden windows are counted too, so even a window that is made and not shown would be
    // noticed.
    const int windowsBefore = QApplication::topLevelWidgets().size();

    find<QAction>(item)->trigger();
    // Load Config and Save Config have shortcuts as well, and these must do as little as the items
    // themselves.
    if (item == u"LoadConfig")
        QTest::keyClick(m_window.get(), Qt::Key_L, Qt::ControlModifier);
    if (item == u"Saveconfig")
        QTest::keyClick(m_window.get(), Qt::Key_S, Qt::ControlModifier);

    QVERIFY(m_window->isVisible());
    QCOMPARE(controlStates(m_window.get()), before);
    QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
    QCOMPARE(m_recorded.messages, QStringList());
    QCOMPARE(m_recorded.startedCalls(), QList<QStringList>());
}

void MainWindowTest::shortcutsWorkFromEveryControl_data()
{
    QTest::addColumn<QString>("control");
    for (const QString& name : focusableControlNames())
        QTest::newRow(qPrintable(name)) << name;
}

void MainWindowTest::shortcutsWorkFromEveryControl()
{
    QFETCH(QString, control);
    QWidget* focused = find(control);
    focused->setFocus();
    // The keys go to the widget that actually has the focus, which need not be the named control
    // itself.
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);

    // In text fields and lists Ctrl+A usually selects everything, and Ctrl+X cuts in a text field.
    // The window's shortcuts must win over these, hence one row for each control.
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QWidget* about = visibleAboutWindow();
    QVERIFY2(about, "Ctrl+A opened no About window");
    about->close();
    // The window system gives activation back in its own time. The result of the wait is not used,
    // because the comparison after it reports the window that is active instead.
    zendrix::testing::waitUntil([&] { return QApplication::activeWindow() == m_window.get(); });
    QCOMPARE(QApplication::activeWindow(), m_window.get());

    // Ctrl+X is to be tried from the same control, so the focus is set again after the About
    // window has gone.
    focused->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::ControlModifier);
    QVERIFY(!m_window->isVisible());
}

void MainWindowTest::aboutWindow_data()
{
    QTest::addColumn<QString>("opener");
    QTest::newRow("About button") << u"AboutButton"_s;
    QTest::newRow("About menu item") << u"Aboutmenu"_s;
}

void MainWindowTest::aboutWindow()
{
    QFETCH(QString, opener);
    if (auto* button = m_window->findChild<QPushButton*>(opener))
        QTest::mouseClick(button, Qt::LeftButton);
    else
        find<QAction>(opener)->trigger();

    QWidget* about = visibleAboutWindow();
    QVERIFY(about);
    zendrix::testing::waitUntil([&] { return QApplication::activeWindow() == about; });
    QCOMPARE(QApplication::activeWindow(), about);
    QCOMPARE(about->windowTitle(), u"About Zendrix V0.001"_s);
    QCOMPARE(about->size(), QSize(px(3900), px(2685)));
    // In pixels 368, 330, which is 157 right of and 214 below the main window's client area.
    // Across, that is the middle: (574 - 260) / 2 = 157.
    QCOMPARE(about->mapToGlobal(QPoint(0, 0)), QPoint(px(5520), px(4950)));
    QCOMPARE(about->palette().color(QPalette::Window), QColor(1, 0, 66));
    // The modal window takes the input, so the main window cannot be used until this one is
    // closed.
    QCOMPARE(QApplication::activeModalWidget(), about);
    QCOMPARE(QAccessible::queryAccessibleInterface(about)->role(), QAccessible::Dialog);
    QCOMPARE(QAccessible::queryAccessibleInterface(about)->text(QAccessible::Name),
             u"About Zendrix V0.001"_s);

    // The close button is called Command1, like the exit button of the main window, so it is
    // looked up in the About window alone.
    auto* close = findIn<QPushButton>(about, u"Command1"_s);
    QCOMPARE(close->text(), u"Whooo. Yeh!"_s);
    QCOMPARE(QApplication::focusWidget(), close);
    QCOMPARE(findIn<QLabel>(about, u"Image1"_s)->pixmap().size(), QSize(500, 120));
    QCOMPARE(findIn(about, u"Frame1"_s)->palette().color(QPalette::Window), QColor(192, 192, 192));
    for (const char* label : {"Label1_0", "Label1_1", "Label2"})
        QVERIFY(!findIn<QLabel>(about, QString::fromLatin1(label))->text().isEmpty());

    // Return presses the button with the focus, which was checked above to be the close button.
    QTest::keyClick(close, Qt::Key_Return);
    QVERIFY(!visibleAboutWindow());
    QVERIFY(m_window->isVisible());
}

void MainWindowTest::aboutOpensAfreshAndIgnoresEscape()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    // A guarded pointer, because the window is deleted after it closes; the pointer then becomes
    // null, which the wait below looks for.
    QPointer<QWidget> first = visibleAboutWindow();
    QVERIFY(first);
    zendrix::testing::waitUntil([&] { return QApplication::activeWindow() == first.get(); });
    QCOMPARE(QApplication::activeWindow(), first.get());
    // A QDialog closes on Escape by default, so staying open is something the window has to see to
    // itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY2(first->isVisible(), "Escape closed the About window");
    // Space presses the focused close button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(zendrix::testing::waitUntil([&] { return first.isNull(); })); // closing discards it

    QTest::mouseClick(find<QPushButton>(u"AboutButton"_s), Qt::LeftButton);
    QWidget* second = visibleAboutWindow();
    QVERIFY(second);
    zendrix::testing::waitUntil([&] { return QApplication::activeWindow() == second; });
    QCOMPARE(QApplication::activeWindow(), second);
    // The new window starts with the focus on its close button again, whatever was done in the
    // first.
    QCOMPARE(QApplication::focusWidget()->objectName(), u"Command1"_s);
    second->close();
}

// A folder that both groups show and follow is removed: each group finds it gone and shows the
// folder above it, and the person is told once.
void MainWindowTest::aFolderBothGroupsShowIsToldGoneOnce()
{
    QTemporaryDir base;
    QVERIFY(base.isValid());
    // Names in two scripts: Arabic, and a decomposed accent.
    const QString above = base.filePath(u"\u0644\u0639\u0628\u0629"_s);
    const QString shown = above + u"/roms e\u0301"_s;
    QVERIFY(QDir().mkpath(shown));
    auto* emulatorFolders = find<zendrix::DirectoryList>(u"mamedir"_s);
    auto* romFolders = find<zendrix::DirectoryList>(u"dirbrowser"_s);
    // setPath() only asks for the folder, which is read in the background. Both lists must have
    // arrived there before the folder is removed, or neither would be following it.
    emulatorFolders->setPath(shown);
    romFolders->setPath(shown);
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
    QCOMPARE(emulatorFolders->path(), shown);
    QCOMPARE(romFolders->path(), shown);

    QVERIFY(QDir(shown).removeRecursively());

    // A group that left the removed folder for any other than the one above it went wrong.
    for (const zendrix::DirectoryList* folders : {emulatorFolders, romFolders}) {
        zendrix::testing::waitUntil([&] { return folders->path() == above; },
                                    [&] { return folders->path() != shown; });
        QCOMPARE(folders->path(), above);
    }
    // Waits for all reading to end, so that a second message, if there were one, would be in the
    // record by now.
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
    QCOMPARE(
        m_recorded.messages,
        QStringList{u"The folder %1 cannot be opened: No such file or directory."_s.arg(shown)});
}

void MainWindowTest::aboutFollowsTheMovedMainWindow_data()
{
    // Where the main window's client area is moved to (from 211, 116), and where the About
    // window's client area then opens (from 368, 330): over the middle of the main window, and
    // on the screen of 800 x 800 pixels.
    QTest::addColumn<QPoint>("mainWindow");
    QTest::addColumn<QPoint>("about");
    // About keeps its distance of 157, 214 from the client area: 61 + 157 = 218 and 206 + 214 =
    // 420.
    QTest::newRow("left and down") << QPoint(61, 206) << QPoint(218, 420);
    QTest::newRow("to the top-left corner") << QPoint(2, 30) << QPoint(159, 244);
    // At the usual distance About would start at 568 and, being 260 wide, end at 828. Placed at
    // 538 it ends at 798, which leaves 2 pixels for the window's frame.
    QTest::newRow("right, About kept on the screen") << QPoint(411, 116) << QPoint(538, 330);
    // The usual top would be 730, and with a height of 179 the bottom 909. At 619 it ends at 798,
    // again 2 pixels short of the screen's edge.
    QTest::newRow("down, About kept on the screen") << QPoint(211, 516) << QPoint(368, 619);
}

void MainWindowTest::aboutFollowsTheMovedMainWindow()
{
    QFETCH(QPoint, mainWindow);
    QFETCH(QPoint, about);
    QWidget* client = m_window->centralWidget();
    // move() places the window's frame while the rows speak of the client area, so the window is
    // moved by the difference: from 211, 116 to 61, 206 is 150 left and 90 down.
    m_window->move(m_window->pos() + mainWindow - client->mapToGlobal(QPoint(0, 0)));
    zendrix::testing::waitUntil([&] { return client->mapToGlobal(QPoint(0, 0)) == mainWindow; });
    QCOMPARE(client->mapToGlobal(QPoint(0, 0)), mainWindow);

    QTest::mouseClick(find<QPushButton>(u"AboutButton"_s), Qt::LeftButton);
    QWidget* window = visibleAboutWindow();
    QVERIFY(window);
    QCOMPARE(window->mapToGlobal(QPoint(0, 0)), about);
    // frameGeometry() includes the title bar and borders, so the whole window has to fit and not
    // just its client area.
    QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
}

void MainWindowTest::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Exit Zendrix button") << u"Command1"_s;
    QTest::newRow("Exit menu item") << u"Exit"_s;
    QTest::newRow("window close command") << u"close"_s;
}

void MainWindowTest::closing()
{
    QFETCH(QString, how);
    if (how == u"Command1")
        QTest::mouseClick(find<QPushButton>(how), Qt::LeftButton);
    else if (how == u"Exit")
        find<QAction>(how)->trigger();
    else
        QVERIFY(m_window->close());

    // Closed at once, with no question, and no window of the program is left open, so the
    // program ends (the end-to-end check sees the process exit).
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_recorded.messages, QStringList());
    // Looks at every top-level window, because an open one would keep the program running after
    // the main window has closed.
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
}

void MainWindowTest::aFolderReadThatHangsLeavesTheWindowWorking()
{
    QTemporaryDir share;
    QVERIFY(share.isValid());
    QVERIFY(QDir(share.path()).mkdir(u"roms"_s));
    const QString hanging = share.filePath(u"roms"_s);
    // A read of this folder stops until release() is called, which stands in for a share that does
    // not answer. Other folders are read as usual.
    zendrix::testing::HeldReading held(hanging);
    // The new window is built before the one from init() is destroyed by the assignment; from here
    // on the test has a single window.
    m_window = std::make_unique<MainWindow>(m_recorded.services(), held.sources());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto* folders = find<zendrix::DirectoryList>(u"dirbrowser"_s);
    const QString shown = folders->path();

    folders->setPath(hanging);
    // Makes sure the read has really begun and is stuck, so that the checks below run while it
    // hangs.
    QVERIFY(held.waitUntilHeld());

    // The window repaints, ...
    zendrix::testing::PaintCounter paints(m_window.get());
    m_window->update();
    QVERIFY(zendrix::testing::waitUntil([&] { return paints.count > 0; }));
    // The list goes on showing the old folder until the new one has been read.
    QCOMPARE(folders->path(), shown);
    // ... its menu opens, and Exit closes it while the folder is still being read.
    QMenuBar* bar = m_window->menuBar();
    auto* fileMenu = find<QMenu>(u"file"_s);
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->actionGeometry(fileMenu->menuAction()).center());
    QVERIFY(zendrix::testing::waitUntil([&] { return fileMenu->isVisible(); }));
    QTest::mouseClick(fileMenu, Qt::LeftButton, {},
                      fileMenu->actionGeometry(find<QAction>(u"Exit"_s)).center());
    QVERIFY(zendrix::testing::waitUntil([&] { return !m_window->isVisible(); }));
    // The read is still under way after the window has closed, so closing did not wait for it.
    QVERIFY(folders->isReading());

    held.release();
    // The read has to be over before the window is destroyed, so that its late result meets a
    // window that is already closed.
    QVERIFY(held.waitUntilReturned());
    m_window.reset();
    // Delivers whatever the read still had queued, now that the window is gone; no message may
    // come of it.
    QCoreApplication::processEvents();
    QCOMPARE(m_recorded.messages, QStringList());
}

// A folder read that ends while a message box is open changes nothing under the box; once it is
// dismissed the lists show the folder.
void MainWindowTest::aReadThatEndsUnderAMessageBoxIsShownOnceItGoes()
{
    QTemporaryDir share;
    QVERIFY(share.isValid());
    QVERIFY(QDir(share.path()).mkdir(u"roms"_s));
    QVERIFY(QFile(share.filePath(u"roms/pacman.zip"_s)).open(QIODevice::WriteOnly));
    const QString roms = share.filePath(u"roms"_s);
    zendrix::testing::HeldReading held(roms);
    zendrix::PlatformServices services = m_recorded.services();
    // Declared ahead of the window, because the message function below refers to both, and filled
    // in once the window exists. They must be set before the button is clicked.
    auto* folders = static_cast<zendrix::DirectoryList*>(nullptr);
    auto* files = static_cast<zendrix::FileList*>(nullptr);
    QStringList underTheBox;
    // Stands in for the box: while it is open the read is let go and comes back.
    services.showMessage = [&](QWidget*, const QString&) {
        held.release();
        // The read has come back, but the reader holds its result while the message is open. A
        // failed check here leaves only this function; underTheBox then stays empty and the
        // comparison below fails too.
        QVERIFY(QTest::qWaitFor([&] { return folders->reader()->hasHeldResults(); },
                                zendrix::testing::deadlineMs));
        // Taken while the message is still open: the folder shown, followed by the names in the
        // ROM list.
        underTheBox = QStringList{folders->path()} + files->fileNames();
    };
    m_window = std::make_unique<MainWindow>(services, held.sources());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
    folders = find<zendrix::DirectoryList>(u"dirbrowser"_s);
    files = find<zendrix::FileList>(u"filebrowser"_s);
    // Read after the window has settled, so that it holds the complete opening list and can be
    // compared with what stood under the box.
    const QStringList before = QStringList{folders->path()} + files->fileNames();
    folders->setPath(roms);
    QVERIFY(held.waitUntilHeld());

    QTest::mouseClick(find<QPushButton>(u"Showconfig"_s), Qt::LeftButton);
    // The held result is put into the lists after the box has gone, so it has to be waited for
    // before they are checked.
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));

    QCOMPARE(underTheBox, before);
    QCOMPARE(folders->path(), roms);
    QCOMPARE(files->fileNames(), QStringList{u"pacman.zip"_s});
}

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
