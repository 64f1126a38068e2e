// SPDX-License-Identifier: GPL-3.0-or-later
// A ROM row's picture through the window, from the emulator itself: Debian's emulator saves a
// snapshot of pong as F12 does, the real adapter tells where it keeps them with the titles, and
// the pong row's tooltip shows it.

#include "app/main_window.h"
#include "browse/directory_list.h"
#include "browse/file_list.h"
#include "tests/support/deadline.h"
#include "tests/support/list_steps.h"
#include "tests/support/named_child.h"
#include "tests/support/recording_services.h"
#include "tests/support/settling.h"

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <memory>

using namespace Qt::StringLiterals;
using zendrix::FileList;
using zendrix::MainWindow;
using zendrix::testing::deadlineMs;

namespace {

const QString realEmulator = u"/usr/games/mame"_s;

// The emulator's own snapshot, taken on its 30th frame, as F12 takes one; then it ends.
constexpr QByteArrayView snapshotScript =
    "emu.register_frame_done(function()\n"
    "  if manager.machine.screens[':screen']:frame_number() == 30 then\n"
    "    manager.machine.video:snapshot()\n"
    "    manager.machine:exit()\n"
    "  end\n"
    "end)\n";

} // namespace

class MachinePicturesWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void theEmulatorsSnapshotInTheTooltip();
};

void MachinePicturesWindowTest::theEmulatorsSnapshotInTheTooltip()
{
    // The system settings file is asked for too, because the snapshot folder looked in below
    // follows from it; a machine without either skips the test instead of failing it.
    if (!QFile::exists(realEmulator) || !QFile::exists(u"/etc/mame/mame.ini"_s))
        QSKIP("Debian's emulator is not installed");
    QApplication::setApplicationName(u"Zendrix"_s);
    qunsetenv("ZENDRIX_MAME");
    QTemporaryDir base;
    QDir root(base.path());
    QVERIFY(root.mkpath(u"home"_s) && root.mkpath(u"roms"_s));
    // Debian's settings keep snapshots in $HOME/.mame/snap.
    const QString home = root.filePath(u"home"_s);
    // Set before the emulator starts, since a child process inherits the environment: the snapshot
    // then lands in the temporary folder and not in the home of whoever runs the test.
    qputenv("HOME", QFile::encodeName(home));
    // Opening for writing is enough to create the file, and the temporary QFile closes it again at
    // the end of the statement.
    QVERIFY(QFile(root.filePath(u"roms/pong.zip"_s)).open(QIODevice::WriteOnly));
    QFile script(root.filePath(u"snapshot.lua"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(snapshotScript.data(), snapshotScript.size());
    // Closing flushes the buffered text, so the emulator finds the whole script on disk.
    script.close();

    QProcess emulator;
    emulator.setWorkingDirectory(base.path());
    emulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With no video, no sound and no throttle the emulator needs no display and reaches frame 30
    // as fast as it can.
    emulator.start(realEmulator, {u"pong"_s, u"-video"_s, u"none"_s, u"-sound"_s, u"none"_s,
                                  u"-nothrottle"_s, u"-autoboot_script"_s, script.fileName()});
    // This is false when the emulator does not start or outlasts the deadline. The exit code is
    // not looked at: the snapshot file is the proof.
    QVERIFY(emulator.waitForFinished(deadlineMs));
    const QString saved = home + u"/.mame/snap/pong/0000.png"_s;
    QVERIFY2(QFile::exists(saved), qPrintable(saved));

    const QString previous = QDir::currentPath();
    // The ROM list opens on the current folder, so this has to come before the window is built.
    QVERIFY(QDir::setCurrent(root.filePath(u"roms"_s)));
    zendrix::testing::RecordingServices recorded;
    zendrix::PlatformServices services = recorded.services();
    // The service takes the adapter's folder, so the file name is cut off the configured path.
    services.adapter = QFileInfo(QString::fromUtf8(ZENDRIX_MAME_ADAPTER)).path();
    auto window = std::make_unique<MainWindow>(services);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(zendrix::testing::waitUntilSettled(*window));
    QWidget standIns;
    auto* folders =
        zendrix::testing::namedChild<zendrix::DirectoryList>(window.get(), u"mamedir"_s, standIns);
    zendrix::testing::openFolder(folders, u"/usr/games"_s);
    zendrix::testing::clickFile(
        zendrix::testing::namedChild<FileList>(window.get(), u"mameexec"_s, standIns), u"mame"_s);

    auto* roms = zendrix::testing::namedChild<FileList>(window.get(), u"filebrowser"_s, standIns);
    // A missing row gives indexOf's -1 and so an invalid index, whose data never equals the title;
    // the wait below then fails at its deadline.
    const QModelIndex pong = roms->model()->index(int(roms->fileNames().indexOf(u"pong.zip"_s)), 0);
    QVERIFY(QTest::qWaitFor(
        [&] { return pong.data(zendrix::UniformListView::TitleRole) == u"Pong (Rev E) [TTL]"_s; },
        deadlineMs));
    const QPoint place = roms->visualRect(pong).center();
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Each poll sends a new hover, because one tooltip shows only what the row has at that
            // moment and the picture may come later.
            QHelpEvent hover(QEvent::ToolTip, place, roms->viewport()->mapToGlobal(place));
            QApplication::sendEvent(roms->viewport(), &hover);
            return QToolTip::text().contains(u"data:image/png;base64,"_s);
        },
        deadlineMs));
    // The emulator's snapshot of pong is wider than high: as wide as the room beside the text.
    const QImage picture = pong.data(zendrix::UniformListView::PictureRole).value<QImage>();
    // Sizes here are in logical pixels: at a device pixel ratio of 2 the picture is 480 pixels
    // wide and still measures 240.
    QCOMPARE(picture.deviceIndependentSize().width(), 240.0);
    QVERIFY(picture.deviceIndependentSize().height() <= 180.0);
    QCOMPARE(picture.devicePixelRatio(), qApp->devicePixelRatio());
    QToolTip::hideText();
    window.reset();
    QDir::setCurrent(previous);
}

QTEST_MAIN(MachinePicturesWindowTest)
#include "tst_machine_pictures.moc"
