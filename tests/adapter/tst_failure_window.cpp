// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/failure_window.h"
#include "tests/support/accessible_text.h"
#include "tests/support/deadline.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using zendrix::adapter::FailureReport;
using zendrix::adapter::FailureWindow;

namespace {

const FailureReport missingFiles{
    "The emulator could not start pacman: files the game needs are missing or wrong.",
    {"pacman.6e NOT FOUND (tried in pacman puckman)",
     "Fatal error: Required files are missing, the machine cannot be run."},
    {"/media/stick/<b>roms</b>", "/home/pat/mame/roms"},
    "Put the complete ROM set pacman.zip into one of these folders (on Debian: ~/mame/roms)."};

} // namespace

class FailureWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void readsThroughTheAccessibilityInterface();
    void showsOnlyThePartsItHas();
    void showsNamesLiterally();
    void closes_data();
    void closes();
};

// What a screen reader reads: the title, then every part in order, the emulator's lines in
// full.
void FailureWindowTest::readsThroughTheAccessibilityInterface()
{
    FailureWindow window(missingFiles);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(zendrix::testing::accessibleText(window),
             u"zendrix-mame\n"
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
    const FailureReport bare{"The emulator cannot be found: there is none.", {}, {}, "Install it."};
    FailureWindow window(bare);
    QCOMPARE(zendrix::testing::accessibleText(window),
             u"zendrix-mame\nThe emulator cannot be found: there is none.\nWhat to do:\nInstall "
             "it.\nClose"_s);
}

void FailureWindowTest::showsNamesLiterally()
{
    FailureWindow window(missingFiles);
    for (const QLabel* label : window.findChildren<QLabel*>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
}

void FailureWindowTest::closes_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("the Close button") << 0;
}

void FailureWindowTest::closes()
{
    QFETCH(int, key);
    FailureWindow window(missingFiles);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == &window, zendrix::testing::deadlineMs);
    QSignalSpy finished(&window, &QDialog::finished);
    if (key == 0) {
        QPushButton* close = window.findChild<QPushButton*>();
        QVERIFY(close);
        QCOMPARE(close->text(), u"Close"_s);
        QTest::mouseClick(close, Qt::LeftButton);
    } else {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
    }
    QCOMPARE(finished.count(), 1);
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(FailureWindowTest)
#include "tst_failure_window.moc"
