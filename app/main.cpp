// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/fonts.h"
#include "app/main_window.h"
#include "app/pad_navigation.h"
#include "launch/platform_services.h"
#include "packaging/version.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    // The program takes no arguments: Qt sees only the program's name, so nothing on the
    // command line changes what it does.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(u"Zendrix"_s);
    QApplication::setApplicationVersion(QStringView(zendrix::versionText).toString());
    QGuiApplication::setDesktopFileName(QStringView(zendrix::desktopFileName).toString());
    // The window's font is the application's too: a widget made without a font of its own (a
    // drop-down box's line edit lays out its text before it takes its box's) then loads no face
    // the window does not use. The message box keeps the desktop's font.
    QApplication::setFont(zendrix::ControlFonts().font(zendrix::FontRole::Default));

    zendrix::MainWindow window(zendrix::systemServices());
    zendrix::driveByPads(window);
    window.show();
    return QApplication::exec();
}
