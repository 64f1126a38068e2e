// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/menu_shortcut_guard.h"

#include <QAction>
#include <QKeyEvent>
#include <QWidget>

namespace zendrix {

MenuShortcutGuard::MenuShortcutGuard(QWidget* window) : QObject(window), m_window(window) {}

bool MenuShortcutGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);

    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    const auto actions = m_window->findChildren<QAction*>();
    for (const QAction* action : actions) {
        if (action->shortcut() == pressed) {
            // Left unaccepted, the key goes on to the window's shortcut instead of the control.
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zendrix
