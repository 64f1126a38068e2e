// SPDX-License-Identifier: GPL-3.0-or-later
// Finds a window's picture in a picture of the whole screen, pixel for pixel, and checks that the
// window's client area ends where the picture does.
// usage: match_picture SCREEN.png WINDOW.png CLIENT_TOP SKIP_X SKIP_Y SKIP_WIDTH SKIP_HEIGHT
// WINDOW.png is the window as another platform showed it (its menu bar and client area); the
// pixels of the SKIP rectangle (the focused control, drawn as the platform's focus rules say)
// may differ. The client area starts CLIENT_TOP rows down and has a plain background at its
// right and bottom edges: the screen's column just right of it and its row just below must not
// continue that background, or the window shown is larger than the picture. Prints where the
// picture lies on the screen; exits 0 when it is found, 1 when not, 2 on a usage error.

#include <QCoreApplication>
#include <QImage>
#include <QRect>

#include <cstdio>

namespace {

bool matchesAt(const QImage& screen, const QImage& window, QPoint at, const QRect& skip)
{
    for (int y = 0; y < window.height(); ++y) {
        const auto* shown = reinterpret_cast<const QRgb*>(screen.constScanLine(at.y() + y));
        const auto* wanted = reinterpret_cast<const QRgb*>(window.constScanLine(y));
        for (int x = 0; x < window.width(); ++x) {
            if (shown[at.x() + x] != wanted[x] && !skip.contains(x, y))
                return false;
        }
    }
    return true;
}

// Whether the screen goes on with the client area's edge colour beyond the picture, at any row
// of its right edge or column of its bottom edge.
bool clientGoesOn(const QImage& screen, const QImage& window, QPoint at, int clientTop)
{
    const int right = at.x() + window.width();
    const int below = at.y() + window.height();
    if (right < screen.width()) {
        for (int y = clientTop; y < window.height(); ++y) {
            if (screen.pixel(right, at.y() + y) == window.pixel(window.width() - 1, y))
                return true;
        }
    }
    if (below < screen.height()) {
        for (int x = 0; x < window.width(); ++x) {
            if (screen.pixel(at.x() + x, below) == window.pixel(x, window.height() - 1))
                return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv); // no window system: the pictures are only read
    if (argc != 8) {
        std::fprintf(stderr, "usage: match_picture SCREEN.png WINDOW.png CLIENT_TOP SKIP_X SKIP_Y "
                             "SKIP_WIDTH SKIP_HEIGHT\n");
        return 2;
    }
    const QImage screen =
        QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    const QImage window =
        QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    const int clientTop = QByteArray(argv[3]).toInt();
    const QRect skip(QByteArray(argv[4]).toInt(), QByteArray(argv[5]).toInt(),
                     QByteArray(argv[6]).toInt(), QByteArray(argv[7]).toInt());
    if (screen.isNull() || window.isNull()) {
        std::fprintf(stderr, "match_picture: cannot read %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    for (int y = 0; y + window.height() <= screen.height(); ++y) {
        for (int x = 0; x + window.width() <= screen.width(); ++x) {
            if (!matchesAt(screen, window, {x, y}, skip))
                continue;
            if (clientGoesOn(screen, window, {x, y}, clientTop)) {
                std::printf("found at %d,%d, but the client area goes on beyond it\n", x, y);
                return 1;
            }
            std::printf("found at %d,%d\n", x, y);
            return 0;
        }
    }
    std::printf("not found\n");
    return 1;
}
