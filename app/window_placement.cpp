#include "app/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace zendrix {

namespace {

// The start of a span of `length` moved just enough to lie within [low, low + room).
int keptWithin(int start, int length, int low, int room)
{
    return std::max(low, std::min(start, low + room - length));
}

} // namespace

QRect keptInside(const QRect& wanted, const QMargins& frame, const QRect& available)
{
    const QRect outer = wanted.marginsAdded(frame);
    const int left = keptWithin(outer.left(), outer.width(), available.left(), available.width());
    const int top = keptWithin(outer.top(), outer.height(), available.top(), available.height());
    return wanted.translated(left - outer.left(), top - outer.top());
}

QMargins frameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

void placeOnScreen(QWidget* window, const QRect& wanted, const QMargins& frame)
{
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    window->setGeometry(screen ? keptInside(wanted, frame, screen->availableGeometry()) : wanted);
}

} // namespace zendrix
