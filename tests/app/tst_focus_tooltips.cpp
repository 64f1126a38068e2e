// SPDX-License-Identifier: GPL-3.0-or-later
// What the mouse shows, the focus shows: a list's current row, moved by a key of the keyboard or
// by one of SDL's virtual pads read by the real reader, shows after a rest the tooltip a hover
// shows; the next key or pad input, the list's loss of the focus, the window's of its activation
// and a message box close it; an open tooltip follows a title or verdict that comes in; and a
// hover shows its tooltip in a window that is not active. Run at scale 1, 1.5 and 2, the window
// at its one (and so minimum) size.

#include "app/main_window.h"
#include "app/pad_navigation.h"
#include "browse/directory_list.h"
#include "browse/file_list.h"
#include "browse/uniform_list_view.h"
#include "machines/machine_titles.h"
#include "machines/machine_verdicts.h"
#include "pad/pad_reader.h"
#include "tests/support/deadline.h"
#include "tests/support/named_child.h"
#include "tests/support/settling.h"
#include "tests/support/stand_in_emulator.h"
#include "tests/support/virtual_pad.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <atomic>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using zendrix::MainWindow;
using zendrix::PadInput;
using zendrix::UniformListView;
using zendrix::testing::deadlineMs;
using zendrix::testing::VirtualPad;

namespace {

// Decomposed accents and Arabic, each far wider than any list of the window.
const QString longLatin =
    u"a_very_very_long_rom_file_name_of_e\u0301le\u0301gant_games_and_more_to_come.zip"_s;
const QString latinTitle = u"E\u0301le\u0301gant Games \u0644\u0639\u0628\u0629"_s;
const QString longArabic = u"\u0644\u0639\u0628\u0629_\u0637\u0648\u064a\u0644\u0629_"
                           u"\u062c\u062f\u0627_\u0644\u0627_\u062a\u0633\u0639\u0647\u0627_"
                           u"\u0627\u0644\u0642\u0627\u0626\u0645\u0629_\u0623\u0628\u062f\u0627"
                           u"_\u0648\u0644\u0627_\u0646\u0635\u0641\u0647\u0627.zip"_s;
const QString longFolder =
    u"a_folder_of_very_many_arcade_games_with_a_long_name_de\u0301ja\u0300"_s;

// How a row is moved to: a key of the keyboard, or the pad's direction.
enum class By
{
    Key,
    Pad,
};

// Pong's and the long name's titles, as the ROM list gets them once the emulator has answered.
std::shared_ptr<const zendrix::MachineTitles> titles()
{
    return std::make_shared<const zendrix::MachineTitles>(zendrix::MachineTitles::fromListing(
        (longLatin.chopped(4) + u'\t' + latinTitle + u"\npong\tPong (Atari)\n"_s).toUtf8()));
}

// Pong's verdict, as the audit writes it; "Checking" for an audit under way that has not told of
// it yet.
std::shared_ptr<const zendrix::MachineVerdicts> verdicts(const QString& pong)
{
    const bool checking = pong == u"Checking"_s;
    auto told = std::make_shared<zendrix::MachineVerdicts>(checking);
    if (!checking)
        told->set(zendrix::verdictOfText("pong", pong).value());
    return told;
}

int rowOf(QAbstractItemView* view, const QString& text)
{
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        if (view->model()->index(row, 0).data().toString() == text)
            return row;
    }
    return -1;
}

// The middle of the part of a row in sight: a row is as wide as the widest.
QPoint inSight(const QAbstractItemView* view, const QModelIndex& index)
{
    return view->visualRect(index).intersected(view->viewport()->rect()).center();
}

// The tooltip shown, or empty for none.
QString shownToolTip()
{
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

[[nodiscard]] bool waitForToolTip(const QString& text)
{
    return QTest::qWaitFor([&] { return shownToolTip() == text; }, deadlineMs);
}

// Waits past the rest of a list's current row that began before the call: a precise timer half
// as long again, started after the list's coarse one, runs out after it, however busy the
// machine is.
[[nodiscard]] bool waitPastTheRest()
{
    bool over = false;
    QTimer::singleShot(UniformListView::focusToolTipRestMs * 3 / 2, Qt::PreciseTimer,
                       [&over] { over = true; });
    return QTest::qWaitFor([&over] { return over; }, deadlineMs);
}

// Whether the tooltip open goes at once, rather than after the time a tooltip stays: gone when a
// precise timer, started now, runs out, far longer than a tooltip takes to close, far shorter
// than a tooltip stays.
[[nodiscard]] bool closesAtOnce()
{
    std::optional<bool> shownThen;
    QTimer::singleShot(1500, Qt::PreciseTimer, [&shownThen] { shownThen = QToolTip::isVisible(); });
    return QTest::qWaitFor([&shownThen] { return shownThen.has_value(); }, deadlineMs) &&
           !*shownThen;
}

} // namespace

Q_DECLARE_METATYPE(By)

class FocusToolTipsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void aRestShowsWhatAHoverShows_data();
    void aRestShowsWhatAHoverShows();
    void theNextMoveShowsTheNextRow();
    void aClickMovesNoTooltip();
    void closes_data();
    void closes();
    void anOpenTooltipFollowsItsRow_data();
    void anOpenTooltipFollowsItsRow();
    void aHoverInAnInactiveWindow_data();
    void aHoverInAnInactiveWindow();

private:
    template <typename T = QWidget> T* find(const QString& name)
    {
        return zendrix::testing::namedChild<T>(m_window.get(), name, m_standIns);
    }
    // Focuses `list` on the row next to the one showing `text`, then moves onto it.
    [[nodiscard]] bool moveOnto(UniformListView* list, const QString& text, By by);
    [[nodiscard]] bool tap(PadInput input);
    // The pad's direction as SDL's layout has it.
    void setPad(PadInput input, bool down);

    QWidget m_standIns;
    std::unique_ptr<zendrix::testing::SdlJoysticks> m_sdl;
    QTemporaryDir m_folder;
    QString m_previousFolder;
    // What was on the screen while each message box was open: whether the tooltip went at once,
    // then whether none had opened once a rest would have ended.
    QList<bool> m_closedUnderBox;
    std::shared_ptr<std::atomic<int>> m_started;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<zendrix::testing::PadRecorder> m_heard;
    std::unique_ptr<VirtualPad> m_pad;
    std::unique_ptr<QWidget> m_other;
};

void FocusToolTipsTest::initTestCase()
{
    QApplication::setApplicationName(u"Zendrix"_s);
    m_sdl = std::make_unique<zendrix::testing::SdlJoysticks>();
    QVERIFY(m_sdl->started());
    QVERIFY(m_folder.isValid());
    for (const QString& name : {longLatin, longArabic, u"galaga.zip"_s, u"pong.zip"_s}) {
        QFile file(m_folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    zendrix::testing::writeStandIn(m_folder.filePath(u"zmame"_s));
    QVERIFY(QDir(m_folder.path()).mkdir(longFolder));
    QVERIFY(QDir(m_folder.path()).mkdir(u"roms"_s));
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_folder.path()));
}

void FocusToolTipsTest::init()
{
    m_closedUnderBox.clear();
    m_started = std::make_shared<std::atomic<int>>(0);
    zendrix::PlatformServices services;
    // A message box that stays open until what the window beneath shows has settled.
    services.showMessage = [this](QWidget*, const QString&) {
        const bool gone = closesAtOnce();
        m_closedUnderBox << gone << (waitPastTheRest() && !QToolTip::isVisible());
    };
    // A start that succeeds, counted; the window makes it off its own thread.
    services.startProcess = [started = m_started](const zendrix::ProgramStart&) {
        ++*started;
        return zendrix::StartOutcome{};
    };
    // Plugged in first, the reader finds the pad as it starts.
    m_pad = std::make_unique<VirtualPad>();
    m_window = std::make_unique<MainWindow>(std::move(services));
    auto* reader = new zendrix::PadReader(m_window.get());
    new zendrix::PadNavigation(m_window.get(), m_window->padTargets(), reader,
                               {.firstMs = 10 * deadlineMs, .thenMs = 10 * deadlineMs});
    m_heard = std::make_unique<zendrix::testing::PadRecorder>(reader);
    reader->start();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
    QVERIFY(m_heard->waitForConnected(m_pad->id()));
    // The window has one size, its minimum.
    QCOMPARE(m_window->size(), m_window->minimumSize());
    auto* roms = find<zendrix::FileList>(u"filebrowser"_s);
    roms->setMachineTitles(titles());
    roms->setMachineVerdicts(verdicts(u"Ready"_s));
}

void FocusToolTipsTest::cleanup()
{
    QToolTip::hideText();
    m_other.reset();
    m_heard.reset();
    m_window.reset();
    m_pad.reset();
    // Gone, so that the next test's tooltip is its own from the start.
    QVERIFY(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, deadlineMs));
}

void FocusToolTipsTest::cleanupTestCase()
{
    QDir::setCurrent(m_previousFolder);
    m_sdl.reset();
}

void FocusToolTipsTest::setPad(PadInput input, bool down)
{
    switch (input) {
    case PadInput::DpadUp:
        return m_pad->setButton(SDL_CONTROLLER_BUTTON_DPAD_UP, down);
    case PadInput::DpadDown:
        return m_pad->setButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN, down);
    case PadInput::East:
        return m_pad->setButton(SDL_CONTROLLER_BUTTON_B, down);
    case PadInput::Back:
        return m_pad->setButton(SDL_CONTROLLER_BUTTON_BACK, down);
    case PadInput::RightShoulder:
        return m_pad->setButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, down);
    case PadInput::Start:
        return m_pad->setButton(SDL_CONTROLLER_BUTTON_START, down);
    default:
        QTest::qFail("no such input in this test", __FILE__, __LINE__);
    }
}

bool FocusToolTipsTest::tap(PadInput input)
{
    for (const bool down : {true, false}) {
        const qsizetype from = m_heard->events.size();
        setPad(input, down);
        if (!m_heard->waitFor({m_pad->id(), input, down}, from))
            return false;
    }
    return true;
}

bool FocusToolTipsTest::moveOnto(UniformListView* list, const QString& text, By by)
{
    const int row = rowOf(list, text);
    if (row < 0 || list->model()->rowCount() < 2)
        return false;
    // From the row above, or below for the first.
    const bool down = row > 0;
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(down ? row - 1 : row + 1, 0));
    if (by == By::Key) {
        QTest::keyClick(list, down ? Qt::Key_Down : Qt::Key_Up);
        return list->currentIndex().row() == row;
    }
    return tap(down ? PadInput::DpadDown : PadInput::DpadUp) && list->currentIndex().row() == row;
}

void FocusToolTipsTest::aRestShowsWhatAHoverShows_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<By>("by");

    for (const By by : {By::Key, By::Pad}) {
        const char* how = by == By::Key ? "key" : "pad";
        QTest::addRow("ROM list, title and verdict, %s", how)
            << u"filebrowser"_s << u"pong.zip"_s << u"Pong (Atari)\nReady"_s << by;
        QTest::addRow("ROM list, cut name and its title, %s", how)
            << u"filebrowser"_s << longLatin << longLatin + u'\n' + latinTitle << by;
        QTest::addRow("ROM list, cut Arabic name, %s", how)
            << u"filebrowser"_s << longArabic << longArabic << by;
        QTest::addRow("emulator list, cut name, %s", how)
            << u"mameexec"_s << longLatin << longLatin << by;
        QTest::addRow("ROM folders, cut name, %s", how)
            << u"dirbrowser"_s << longFolder << longFolder << by;
        QTest::addRow("emulator folders, cut name, %s", how)
            << u"mamedir"_s << longFolder << longFolder << by;
    }
}

void FocusToolTipsTest::aRestShowsWhatAHoverShows()
{
    QFETCH(QString, list);
    QFETCH(QString, row);
    QFETCH(QString, tooltip);
    QFETCH(By, by);
    auto* view = find<UniformListView>(list);

    QVERIFY(moveOnto(view, row, by));
    QVERIFY2(waitForToolTip(tooltip), qPrintable(shownToolTip()));

    // A hover over the same row shows the same.
    QToolTip::hideText();
    QVERIFY(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, deadlineMs));
    const QPoint middle = inSight(view, view->currentIndex());
    QHelpEvent hover(QEvent::ToolTip, middle, view->viewport()->mapToGlobal(middle));
    QApplication::sendEvent(view->viewport(), &hover);
    QCOMPARE(shownToolTip(), tooltip);
}

// Each move starts the rest again; the row rested on shows its own tooltip.
void FocusToolTipsTest::theNextMoveShowsTheNextRow()
{
    auto* roms = find<zendrix::FileList>(u"filebrowser"_s);
    QVERIFY(moveOnto(roms, longLatin, By::Key));
    QVERIFY2(waitForToolTip(longLatin + u'\n' + latinTitle), qPrintable(shownToolTip()));
    // Natural order: the long Latin name, galaga, pong, then the Arabic name.
    QTest::keyClick(roms, Qt::Key_Down);
    QTest::keyClick(roms, Qt::Key_Down);
    QCOMPARE(roms->currentIndex().data().toString(), u"pong.zip"_s);
    QVERIFY2(waitForToolTip(u"Pong (Atari)\nReady"_s), qPrintable(shownToolTip()));
}

// Only a key or the pad: a click, or a row chosen by the program, has the mouse's own tooltip.
void FocusToolTipsTest::aClickMovesNoTooltip()
{
    auto* roms = find<zendrix::FileList>(u"filebrowser"_s);
    roms->setFocus(Qt::TabFocusReason);
    roms->selectFile(longArabic);
    const int pong = rowOf(roms, u"pong.zip"_s);
    QTest::mouseClick(roms->viewport(), Qt::LeftButton, {},
                      inSight(roms, roms->model()->index(pong, 0)));
    QCOMPARE(roms->currentIndex().row(), pong);
    QVERIFY(waitPastTheRest());
    QCOMPARE(shownToolTip(), QString());
}

void FocusToolTipsTest::closes_data()
{
    QTest::addColumn<QString>("by");
    QTest::addColumn<bool>("open"); // whether the tooltip is open, or the row still resting

    for (const bool open : {true, false}) {
        const char* when = open ? "open" : "resting";
        for (const char* by :
             {"next key", "pad's Esc", "focus elsewhere", "pad's next group", "another window",
              "Show Config's box", "pad's Show Config", "pad's Start Game"})
            QTest::addRow("%s, %s", by, when) << QString::fromLatin1(by) << open;
    }
}

void FocusToolTipsTest::closes()
{
    QFETCH(QString, by);
    QFETCH(bool, open);
    auto* roms = find<zendrix::FileList>(u"filebrowser"_s);
    if (by == u"pad's Start Game") {
        // A game that starts, which no message follows: the emulator picked (the stand-in,
        // which has no titles: they are given again once the pick is through).
        auto* emulators = find<zendrix::FileList>(u"mameexec"_s);
        emulators->selectFile(u"zmame"_s);
        QCOMPARE(emulators->selectedFileName(), u"zmame"_s);
        QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
        roms->setMachineTitles(titles());
    }
    QVERIFY(moveOnto(roms, u"pong.zip"_s, By::Key));
    if (open)
        QVERIFY2(waitForToolTip(u"Pong (Atari)\nReady"_s), qPrintable(shownToolTip()));

    if (by == u"next key") {
        // One that moves nothing, so that no other row's rest begins.
        QTest::keyClick(roms, Qt::Key_Right);
    } else if (by == u"pad's Esc") {
        QVERIFY(tap(PadInput::East));
    } else if (by == u"focus elsewhere") {
        find<QPushButton>(u"Startgame"_s)->setFocus(Qt::OtherFocusReason);
    } else if (by == u"pad's next group") {
        QVERIFY(tap(PadInput::RightShoulder));
        QVERIFY(!roms->hasFocus());
    } else if (by == u"another window") {
        m_other = std::make_unique<QWidget>();
        m_other->resize(120, 80);
        m_other->show();
        m_other->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_other.get()));
    } else if (by == u"Show Config's box") {
        find<QPushButton>(u"Showconfig"_s)->click();
    } else if (by == u"pad's Show Config") {
        QVERIFY(tap(PadInput::Back));
    } else {
        QVERIFY(tap(PadInput::Start));
        QVERIFY(QTest::qWaitFor([this] { return *m_started == 1; }, deadlineMs));
        QVERIFY(m_closedUnderBox.isEmpty());
    }
    if (by.contains(u"Show Config"))
        QCOMPARE(m_closedUnderBox, (QList<bool>{true, true}));
    QVERIFY(closesAtOnce());
    QVERIFY(waitPastTheRest());
    QCOMPARE(shownToolTip(), QString());
}

void FocusToolTipsTest::anOpenTooltipFollowsItsRow_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("verdict");      // pong's verdict first; empty for none
    QTest::addColumn<bool>("titled");          // whether the titles are there first
    QTest::addColumn<QString>("laterVerdict"); // then pong's verdict; empty for the first
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("byMouse");

    for (const bool byMouse : {false, true}) {
        const char* how = byMouse ? "mouse" : "focus";
        QTest::addRow("a title comes after the verdict, %s", how)
            << u"pong.zip"_s << u"Unreadable"_s << false << QString() << u"Unreadable"_s
            << u"Pong (Atari)\nUnreadable"_s << byMouse;
        QTest::addRow("the verdict changes, %s", how)
            << u"pong.zip"_s << u"Checking"_s << true << u"Ready"_s << u"Pong (Atari)\nChecking"_s
            << u"Pong (Atari)\nReady"_s << byMouse;
        QTest::addRow("a cut name's title comes, %s", how)
            << longLatin << QString() << false << QString() << longLatin
            << longLatin + u'\n' + latinTitle << byMouse;
    }
}

void FocusToolTipsTest::anOpenTooltipFollowsItsRow()
{
    QFETCH(QString, row);
    QFETCH(QString, verdict);
    QFETCH(bool, titled);
    QFETCH(QString, laterVerdict);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, byMouse);
    auto* roms = find<zendrix::FileList>(u"filebrowser"_s);
    roms->setMachineTitles(titled ? titles() : nullptr);
    roms->setMachineVerdicts(verdict.isEmpty() ? nullptr : verdicts(verdict));

    if (byMouse) {
        roms->scrollTo(roms->model()->index(rowOf(roms, row), 0));
        const QPoint middle = inSight(roms, roms->model()->index(rowOf(roms, row), 0));
        // The tooltip event alone: the mouse's own would come again later, with what the row
        // holds then.
        QHelpEvent hover(QEvent::ToolTip, middle, roms->viewport()->mapToGlobal(middle));
        QApplication::sendEvent(roms->viewport(), &hover);
    } else {
        QVERIFY(moveOnto(roms, row, By::Key));
    }
    QVERIFY2(waitForToolTip(before), qPrintable(shownToolTip()));

    if (laterVerdict.isEmpty())
        roms->setMachineTitles(titles());
    else
        roms->setMachineVerdicts(verdicts(laterVerdict));
    QVERIFY2(waitForToolTip(after), qPrintable(shownToolTip()));
}

void FocusToolTipsTest::aHoverInAnInactiveWindow_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("tooltip");

    QTest::addRow("ROM list") << u"filebrowser"_s << u"pong.zip"_s << u"Pong (Atari)\nReady"_s;
    QTest::addRow("emulator list") << u"mameexec"_s << longArabic << longArabic;
    QTest::addRow("ROM folders") << u"dirbrowser"_s << longFolder << longFolder;
}

// As where no window manager activates a new window: another window is active, and the mouse is
// moved over a row as the platform moves it.
void FocusToolTipsTest::aHoverInAnInactiveWindow()
{
    QFETCH(QString, list);
    QFETCH(QString, row);
    QFETCH(QString, tooltip);
    // In the screen's corner: the offscreen platform places the mouse in a window elsewhere by
    // its place in the screen's pixels, not in the scaled ones.
    m_window->move(0, 0);
    QVERIFY(QTest::qWaitFor([&] { return m_window->pos() == QPoint(); }, deadlineMs));
    m_other = std::make_unique<QWidget>();
    m_other->resize(40, 40);
    // Away from the main window, so that the mouse meets only the main window's row.
    m_other->move(m_window->frameGeometry().topRight() + QPoint(20, 0));
    m_other->show();
    m_other->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_other.get()));
    QVERIFY(!m_window->isActiveWindow());

    auto* view = find<UniformListView>(list);
    const QModelIndex index = view->model()->index(rowOf(view, row), 0);
    view->scrollTo(index);
    QTest::mouseMove(view->viewport(), inSight(view, index));
    QVERIFY2(waitForToolTip(tooltip), qPrintable(shownToolTip()));
    QVERIFY(!m_window->isActiveWindow());
}

QTEST_MAIN(FocusToolTipsTest)
#include "tst_focus_tooltips.moc"
