// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the window tests look at: whether a widget repaints, and the About window.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace zendrix::testing {

// Counts the paint events of the widget it watches.
struct PaintCounter : QObject
{
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

// The About window of the program that is shown, or null.
inline QWidget* visibleAboutWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"About" && widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace zendrix::testing
