// SPDX-License-Identifier: GPL-3.0-or-later
// Windows keep their place where they fit on the screen and move just enough where they do not.
// Runs on a screen of 960 x 600 logical pixels (1920 x 1200 at twice the scale).

#include "app/main_window.h"
#include "app/window_placement.h"
#include "tests/support/deadline.h"
#include "tests/support/recording_services.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;

class WindowPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keptInside_data();
    void keptInside();
    void windowsOnASmallScreen();
};

void WindowPlacementTest::initTestCase()
{
    QApplication::setApplicationName(u"Zendrix"_s);
}

void WindowPlacementTest::keptInside_data()
{
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("placed");

    const QRect screen(0, 0, 200, 200);
    QTest::newRow("fits: kept") << QRect(10, 20, 100, 50) << QMargins() << screen
                                << QRect(10, 20, 100, 50);
    QTest::newRow("touches the edges: kept")
        << QRect(0, 0, 200, 200) << QMargins() << screen << QRect(0, 0, 200, 200);
    QTest::newRow("below the bottom: up")
        << QRect(10, 180, 100, 50) << QMargins() << screen << QRect(10, 150, 100, 50);
    QTest::newRow("past the right edge: left")
        << QRect(150, 20, 100, 50) << QMargins() << screen << QRect(100, 20, 100, 50);
    QTest::newRow("past both: up and left")
        << QRect(150, 180, 100, 50) << QMargins() << screen << QRect(100, 150, 100, 50);
    QTest::newRow("above the top: down")
        << QRect(10, -20, 100, 50) << QMargins() << screen << QRect(10, 0, 100, 50);
    QTest::newRow("the frame counts")
        << QRect(10, 180, 100, 50) << QMargins(4, 30, 4, 4) << screen << QRect(10, 146, 100, 50);
    QTest::newRow("title bar below the top")
        << QRect(10, 10, 100, 50) << QMargins(4, 30, 4, 4) << screen << QRect(10, 30, 100, 50);
    QTest::newRow("panel at the top")
        << QRect(10, 20, 100, 50) << QMargins() << QRect(0, 40, 200, 160) << QRect(10, 40, 100, 50);
    QTest::newRow("panel at the bottom") << QRect(10, 130, 100, 50) << QMargins()
                                         << QRect(0, 0, 200, 160) << QRect(10, 110, 100, 50);
    QTest::newRow("panel at the left")
        << QRect(10, 20, 100, 50) << QMargins() << QRect(48, 0, 152, 200) << QRect(48, 20, 100, 50);
    QTest::newRow("larger than the area: top-left inside")
        << QRect(-20, 30, 300, 300) << QMargins() << screen << QRect(0, 0, 300, 300);
    QTest::newRow("second screen") << QRect(2650, 100, 100, 50) << QMargins()
                                   << QRect(1920, 0, 800, 600) << QRect(2620, 100, 100, 50);
}

void WindowPlacementTest::keptInside()
{
    QFETCH(QRect, wanted);
    QFETCH(QMargins, frame);
    QFETCH(QRect, available);
    QFETCH(QRect, placed);
    QCOMPARE(zendrix::keptInside(wanted, frame, available), placed);
}

void WindowPlacementTest::windowsOnASmallScreen()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(available, QRect(0, 0, 960, 600));

    zendrix::testing::RecordingServices recorded;
    zendrix::MainWindow window(recorded.services());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The window is 558 pixels high below its menu bar: at its place, 116 pixels from the top,
    // its lower part would lie below the screen's edge. It moves up just enough, and keeps its
    // place across.
    const QPoint client = window.centralWidget()->mapToGlobal(QPoint(0, 0));
    QCOMPARE(client.x(), 211);
    QVERIFY2(client.y() < 116, qPrintable(QString::number(client.y())));
    QVERIFY(available.contains(window.frameGeometry()));
    QCOMPARE(window.frameGeometry().bottom(), available.bottom());

    // The About window opens over the main window's middle where the main window now is, 157
    // and 214 pixels from its client area's corner, and fits there.
    QTest::mouseClick(window.findChild<QPushButton*>(u"AboutButton"_s), Qt::LeftButton);
    QWidget* about = QApplication::activeModalWidget();
    QVERIFY(about);
    QCOMPARE(about->objectName(), u"About"_s);
    QCOMPARE(about->mapToGlobal(QPoint(0, 0)), client + QPoint(157, 214));
    QVERIFY(available.contains(about->frameGeometry()));
    about->close();
}

QTEST_MAIN(WindowPlacementTest)
#include "tst_window_placement.moc"
