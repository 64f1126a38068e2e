// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_placement.h"

#include <QEvent>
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

QRect keptOnItsScreen(const QRect& wanted, const QMargins& frame)
{
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? keptInside(wanted, frame, screen->availableGeometry()) : wanted;
}

// The window manager puts its frame around a window only once the window is shown: when the
// frame becomes known, the window is kept on the screen once more, frame and all, and then
// left wherever the user moves it.
class FrameWatch : public QObject
{
public:
    explicit FrameWatch(QWidget* window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window &&
            (event->type() == QEvent::Move || event->type() == QEvent::Show)) {
            const QMargins frame = frameMargins(m_window);
            if (!frame.isNull()) {
                m_window->removeEventFilter(this);
                m_window->setGeometry(keptOnItsScreen(m_window->geometry(), frame));
                deleteLater();
            }
        }
        return false;
    }

private:
    QWidget* m_window;
};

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
    window->setGeometry(keptOnItsScreen(wanted, frame));
    if (frameMargins(window).isNull())
        new FrameWatch(window);
}

} // namespace zendrix
