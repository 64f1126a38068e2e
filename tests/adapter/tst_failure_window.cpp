// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/window/failure_window.h"
#include "tests/support/accessible_text.h"
#include "tests/support/deadline.h"
#include "tests/support/settling.h"

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using zendrix::adapter::FailureReport;
using zendrix::adapter::FailureWindow;

// Opens real failure windows and checks what someone sees, hears from a screen reader or does with
// the keyboard and mouse. A test builds a report, makes a window from it and, where size,
// scrolling or focus matters, shows it and waits until it is exposed before it measures. Because a
// window system applies changes late, tests poll with waitUntil and then compare once more, so
// that a failure prints the actual value. The helpers above the class answer with a description of
// the fault or an empty string for the same reason.
Q_DECLARE_METATYPE(FailureReport)

namespace {

// One folder has markup in its name on purpose: it must be read out and shown with its tags, not
// in bold.
const FailureReport missingFiles{
    "The emulator could not start pacman: files the game needs are missing or wrong.",
    {"pacman.6e NOT FOUND (tried in pacman puckman)",
     "Fatal error: Required files are missing, the machine cannot be run."},
    {"/media/stick/<b>roms</b>", "/home/pat/mame/roms"},
    "Put the complete ROM set pacman.zip into one of these folders (on Debian: ~/mame/roms).",
    "pacman did not start"};

// As long as a report gets: every part, two dozen of the emulator's lines, wide and narrow,
// and names in more than one script, with decomposed accents.
FailureReport longReport()
{
    // Every third line gets 60 dashes, so 8 of the 24 are much wider than the rest.
    std::vector<std::string> lines;
    for (int line = 0; line < 24; ++line)
        lines.push_back(
            "82s126.4a NOT FOUND (tried in pacman puckman) \xd9\x84\xd8\xb9\xd8\xa8\xd8\xa9 " +
            std::string(line % 3 == 0 ? 60 : 0, '-'));
    return {"pacman.zip in /home/pat/Spiele/Cafe\xcc\x81 \xd8\xa3\xd9\x84\xd8\xb9\xd8\xa7\xd8\xa8"
            "/arcade is incomplete or made for another version of the emulator: it lacks files the "
            "game needs, or holds them with other contents.",
            lines,
            {"/home/pat/Spiele/Cafe\xcc\x81 \xd8\xa3\xd9\x84\xd8\xb9\xd8\xa7\xd8\xa8/arcade",
             "/home/pat/mame/roms", "/usr/local/share/games/mame/roms",
             "/usr/share/games/mame/roms"},
            "The emulator's lines above name the files it did not find or found wrong. Replace the "
            "set with one made for this version of the emulator (mame -version tells which); a "
            "game that depends on a parent set or a BIOS needs that set in one of these folders "
            "too.",
            "pacman did not start"};
}

// The widgets that show the report's text and the buttons, in the window's coordinates.
QList<QWidget*> shownParts(FailureWindow& window)
{
    QList<QWidget*> parts;
    // Direct children only: their geometry is then in the window's coordinates and can be
    // compared, and the inner widgets of the text box, which lie within it, are not taken for
    // overlapping parts.
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() &&
            (qobject_cast<QLabel*>(child) || qobject_cast<QPlainTextEdit*>(child) ||
             qobject_cast<QDialogButtonBox*>(child)))
            parts.append(child);
    return parts;
}

// No part covers another, each lies inside the window, no label is shorter than its wrapped
// text needs, and the emulator's box shows at least a few lines.
QString layoutFault(FailureWindow& window)
{
    // Returns the first fault found, or an empty string when there is none. The numbers in the
    // messages are positions in this list.
    const QList<QWidget*> parts = shownParts(window);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QRect area = parts[i]->geometry();
        if (!window.rect().contains(area))
            return u"%1 lies outside the window"_s.arg(i);
        // A wrapped label needs more height the narrower it is, so the height is asked for at the
        // width it really got.
        if (const auto* label = qobject_cast<QLabel*>(parts[i]);
            label && area.height() < label->heightForWidth(area.width()))
            return u"label %1 is cut: %2 of %3 pixels"_s.arg(i)
                .arg(area.height())
                .arg(label->heightForWidth(area.width()));
        // The box can scroll, so it may be smaller than its text, but not smaller than three lines
        // of its font.
        if (const auto* lines = qobject_cast<QPlainTextEdit*>(parts[i]);
            lines && area.height() < lines->fontMetrics().lineSpacing() * 3)
            return u"the emulator's lines show fewer than three"_s;
        // Starts after i, so each pair is compared once and no part with itself.
        for (qsizetype j = i + 1; j < parts.size(); ++j)
            if (area.intersects(parts[j]->geometry()))
                return u"parts %1 and %2 overlap"_s.arg(i).arg(j);
    }
    return {};
}

// `count` lines of the emulator's, in more than one script and with decomposed accents, each
// naming its number.
std::vector<std::string> numberedLines(int count, const std::string& from = "line")
{
    // Counting starts at 0, so a line's number is also its block number when these lines come
    // first in the box.
    std::vector<std::string> lines;
    for (int line = 0; line < count; ++line)
        lines.push_back(from + ' ' + std::to_string(line) +
                        " Cafe\xcc\x81.zip NOT FOUND \xd9\x84\xd8\xb9\xd8\xa8\xd8\xa9");
    return lines;
}

// Has the same wording as the last emulator line of missingFiles. Rows put it at different places
// among numbered lines to see where the box opens.
const std::string fatal = "Fatal error: Required files are missing, the machine cannot be run.";

// Whether the line numbered `line` of the emulator's box is wholly in view from its beginning:
// its first character's rectangle lies inside the box's viewport.
bool lineInView(const QPlainTextEdit& box, int line)
{
    // Relies on each emulator line being one block. The rectangle is in the viewport's
    // coordinates, so a line scrolled out sideways counts as out of view just like one above or
    // below.
    QTextCursor cursor(box.document()->findBlockByNumber(line));
    return box.viewport()->rect().contains(box.cursorRect(cursor));
}

// Lists the visible lines for failure messages, for instance "19 20".
QString linesInView(const QPlainTextEdit& box)
{
    QStringList shown;
    for (int line = 0; line < box.document()->blockCount(); ++line)
        if (lineInView(box, line))
            shown.append(QString::number(line));
    return shown.join(u' ');
}

} // namespace

// Each test keeps its window on the stack, so it is gone before the next one opens and can't hold
// the focus.
class FailureWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void saysWhatWentWrongInItsTitle();
    void fitsItsScreen_data();
    void fitsItsScreen();
    void opensAtTheEmulatorsLastLines_data();
    void opensAtTheEmulatorsLastLines();
    void keepsTheLinesWhereTheyWereScrolled();
    void readsThroughTheAccessibilityInterface();
    void showsOnlyThePartsItHas();
    void showsNamesLiterally();
    void closes_data();
    void closes();
};

// A screen reader names the window by what went wrong and describes it by the summary's first
// line; a dock shows Zendrix's icon.
void FailureWindowTest::saysWhatWentWrongInItsTitle()
{
    FailureReport report = missingFiles;
    // Two lines, of which the description may carry only the first.
    report.summary = "pacman.zip in /roms is not a readable ZIP archive.\nSecond line.";
    FailureWindow window(report);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), u"pacman did not start"_s);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&window);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), u"pacman did not start"_s);
    QCOMPARE(accessible->text(QAccessible::Description),
             u"pacman.zip in /roms is not a readable ZIP archive."_s);
    QVERIFY(!window.windowIcon().isNull());
    // An icon can be non-null and still have no picture to give, so one is drawn at 32 pixels as
    // well.
    QVERIFY(!window.windowIcon().pixmap(32, 32).isNull());
}

void FailureWindowTest::fitsItsScreen_data()
{
    QTest::addColumn<FailureReport>("report");
    QTest::newRow("every part, long") << longReport();
    QTest::newRow("a few lines") << missingFiles;
    // Both lists are empty, so the layout has to work without the box, which is the part that can
    // give way in height.
    QTest::newRow("no emulator lines")
        << FailureReport{"The emulator cannot be found: there is no mame on PATH apart from "
                         "zendrix-mame itself, and no /usr/games/mame.",
                         {},
                         {},
                         "Install it (on Debian: sudo apt-get install mame), or set ZENDRIX_MAME "
                         "to the emulator's path.",
                         "The game did not start"};
}

// Run on each screen and at each scale the tests are registered for: as it opens and at its
// minimum size, it stays within the screen's free area and every part is whole.
void FailureWindowTest::fitsItsScreen()
{
    QFETCH(FailureReport, report);
    FailureWindow window(report);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The area without panels and docks, not the whole screen.
    const QSize available = window.screen()->availableGeometry().size();
    QVERIFY2(window.width() <= available.width() && window.height() <= available.height(),
             qPrintable(u"%1 x %2 on %3 x %4"_s.arg(window.width())
                            .arg(window.height())
                            .arg(available.width())
                            .arg(available.height())));
    // If the minimum were larger than the screen's free area, no resizing could make the window
    // fit.
    QVERIFY(window.minimumWidth() <= available.width());
    QVERIFY(window.minimumHeight() <= available.height());
    QCOMPARE(layoutFault(window), QString());

    window.resize(window.minimumSize());
    // The result is not used: if the wait runs out, the comparison below fails and prints both
    // sizes.
    zendrix::testing::waitUntil([&] { return window.size() == window.minimumSize(); });
    QCOMPARE(window.size(), window.minimumSize());
    QCOMPARE(layoutFault(window), QString());
    // Wider at the same height, the text wraps less and still fits.
    window.resize(std::min(available.width(), window.minimumWidth() * 3 / 2),
                  window.minimumHeight());
    // The width asked for is one and a half times the minimum, capped at the screen: 400 becomes
    // 600 on a screen 1000 wide, but 500 on one of 500. The second condition is for a minimum that
    // already fills the screen, where the window can't get wider and the wait would fail.
    QVERIFY(zendrix::testing::waitUntil([&] {
        return window.width() > window.minimumWidth() || window.minimumWidth() == available.width();
    }));
    QCOMPARE(layoutFault(window), QString());
}

void FailureWindowTest::opensAtTheEmulatorsLastLines_data()
{
    QTest::addColumn<std::vector<std::string>>("lines");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QList<int>>("hidden");

    std::vector<std::string> missing = numberedLines(20);
    missing.push_back(fatal);
    QTest::newRow("the fatal line last") << missing << QList<int>{19, 20} << QList<int>{0};

    // The fatal line is number 4 with 20 more after it, up to 24. The end can't be in view
    // together with it, so the fatal line wins and stands at the top: 3 is hidden above it and 24
    // below.
    std::vector<std::string> fatalFirst = numberedLines(4);
    fatalFirst.push_back(fatal);
    for (const std::string& line : numberedLines(20, "after"))
        fatalFirst.push_back(line);
    QTest::newRow("more lines after the fatal one than the box holds")
        << fatalFirst << QList<int>{4} << QList<int>{0, 3, 24};

    // 400 dashes make the line far wider than the box. Its beginning must be in view, so the box
    // may not follow the line to its right end.
    std::vector<std::string> wide = numberedLines(20);
    wide.push_back(fatal + ' ' + std::string(400, '-'));
    QTest::newRow("a last line wider than the box") << wide << QList<int>{20} << QList<int>{0};

    QTest::newRow("no fatal line") << numberedLines(30) << QList<int>{28, 29} << QList<int>{0};
    // Everything fits, so nothing may be scrolled away and no line is listed as hidden.
    QTest::newRow("fewer lines than the box holds")
        << std::vector<std::string>{"line 0", fatal} << QList<int>{0, 1} << QList<int>{};
}

// Run at each scale: the box of the emulator's lines opens at their end, where the emulator says
// why it stopped, and the fatal line's beginning is in view, as the window opens and at its
// minimum size.
void FailureWindowTest::opensAtTheEmulatorsLastLines()
{
    QFETCH(std::vector<std::string>, lines);
    QFETCH(QList<int>, shown);
    QFETCH(QList<int>, hidden);
    FailureReport report = missingFiles;
    report.emulatorLines = lines;
    FailureWindow window(report);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto* box = window.findChild<QPlainTextEdit*>();
    QVERIFY(box);
    // Gives an empty string when all lines are where they should be, else which one is not and
    // what is in view. It measures anew at each call, so it can be polled.
    const auto check = [&] {
        for (int line : shown)
            if (!lineInView(*box, line))
                return u"line %1 is not in view; these are: %2"_s.arg(line).arg(linesInView(*box));
        for (int line : hidden)
            if (lineInView(*box, line))
                return u"line %1 is in view; these are: %2"_s.arg(line).arg(linesInView(*box));
        return QString();
    };
    // Scrolling may come after the window is exposed. The comparison below repeats the check and
    // prints its message if the wait ran out.
    zendrix::testing::waitUntil([&] { return check() == QString(); });
    QCOMPARE(check(), QString());

    // A smaller window holds fewer lines, so the box has to scroll again to keep the same ones in
    // view.
    window.resize(window.minimumSize());
    zendrix::testing::waitUntil([&] { return window.size() == window.minimumSize(); });
    QCOMPARE(window.size(), window.minimumSize());
    zendrix::testing::waitUntil([&] { return check() == QString(); });
    QCOMPARE(check(), QString());
}

// Lines someone scrolled back to stay in view when the window is resized.
void FailureWindowTest::keepsTheLinesWhereTheyWereScrolled()
{
    FailureReport report = missingFiles;
    report.emulatorLines = numberedLines(30);
    FailureWindow window(report);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* box = window.findChild<QPlainTextEdit*>();
    QVERIFY(box);
    // Waits for the scrolling that belongs to opening; if it came later, it would undo the move to
    // the top made next.
    QVERIFY(zendrix::testing::waitUntil([&] { return lineInView(*box, 29); }));
    // Acts as a person using the scroll bar would: it emits actionTriggered, which setValue does
    // not.
    box->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    QVERIFY(lineInView(*box, 0));

    window.resize(window.minimumSize());
    zendrix::testing::waitUntil([&] { return window.size() == window.minimumSize(); });
    QCOMPARE(window.size(), window.minimumSize());
    QVERIFY2(lineInView(*box, 0), qPrintable(linesInView(*box)));
}

// What a screen reader reads: the title, then every part in order, the emulator's lines in
// full.
void FailureWindowTest::readsThroughTheAccessibilityInterface()
{
    FailureWindow window(missingFiles);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The heading of the emulator's lines is expected twice in a row, those of the folders and the
    // advice once. The tags in the folder's name are read as they are.
    QCOMPARE(zendrix::testing::accessibleText(window),
             u"pacman did not start\n"
             "The emulator could not start pacman: files the game needs are missing or wrong.\n"
             "The emulator said:\n"
             "The emulator said:\n"
             "pacman.6e NOT FOUND (tried in pacman puckman)\n"
             "Fatal error: Required files are missing, the machine cannot be run.\n"
             "It looked for the game's files in:\n"
             "/media/stick/<b>roms</b>\n/home/pat/mame/roms\n"
             "What to do:\n"
             "Put the complete ROM set pacman.zip into one of these folders (on Debian: "
             "~/mame/roms).\n"
             "Close"_s);
}

void FailureWindowTest::showsOnlyThePartsItHas()
{
    // No title is given, so the window is expected to use "The game did not start". Headings of
    // empty parts must be missing too. The text is read without showing the window.
    const FailureReport bare{"The emulator cannot be found: there is none.", {}, {}, "Install it."};
    FailureWindow window(bare);
    QCOMPARE(zendrix::testing::accessibleText(window),
             u"The game did not start\nThe emulator cannot be found: there is none.\nWhat to "
             u"do:\nInstall "
             "it.\nClose"_s);
}

void FailureWindowTest::showsNamesLiterally()
{
    FailureWindow window(missingFiles);
    // A QLabel guesses the format by default and would show "<b>roms</b>" in bold without its
    // tags, so each label has to be set to plain text.
    for (const QLabel* label : window.findChildren<QLabel*>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
}

void FailureWindowTest::closes_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    // Key 0 stands for a click on the button.
    QTest::newRow("the Close button") << 0;
}

void FailureWindowTest::closes()
{
    QFETCH(int, key);
    FailureWindow window(missingFiles);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // Until the window is active there may be no focus widget to send the key to.
    QVERIFY(zendrix::testing::waitUntil([&] { return QApplication::activeWindow() == &window; }));
    // Set up before the window is closed, or the signal would be missed.
    QSignalSpy finished(&window, &QDialog::finished);
    if (key == 0) {
        QPushButton* close = window.findChild<QPushButton*>();
        QVERIFY(close);
        QCOMPARE(close->text(), u"Close"_s);
        QTest::mouseClick(close, Qt::LeftButton);
    } else {
        // Sent to the widget that has the focus after opening, as a real key press would be. That
        // widget must act on Enter and Escape or let them pass to the dialog.
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
    }
    // Exactly one signal: closing must not be handled twice, by the button and by the dialog.
    QCOMPARE(finished.count(), 1);
    QVERIFY(!window.isVisible());
}

// Makes a QApplication, which widgets need; the other two tests get by without one.
QTEST_MAIN(FailureWindowTest)
#include "tst_failure_window.moc"
