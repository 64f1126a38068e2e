// SPDX-License-Identifier: GPL-3.0-or-later
// Saves a picture of one X window: grab_window WINDOW_ID OUTPUT.png
// Used by the end-to-end checks and the screenshot script, under a virtual X server.

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: grab_window WINDOW_ID OUTPUT.png\n");
        return 2;
    }
    bool ok = false;
    const WId window = QString::fromLocal8Bit(argv[1]).toULongLong(&ok, 0);
    if (!ok) {
        std::fprintf(stderr, "grab_window: not a window id: %s\n", argv[1]);
        return 2;
    }
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(window);
    if (picture.isNull() || !picture.save(QFile::decodeName(argv[2]), "PNG")) {
        std::fprintf(stderr, "grab_window: cannot grab window %s into %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
