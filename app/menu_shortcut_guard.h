// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QWidget;

namespace zendrix {

// Installed on the controls of a window: lets the window's menu shortcuts win over a control's
// own use of the same keys (a text field takes Ctrl+A and Ctrl+X for select-all and cut, a list
// takes Ctrl+A), so the menu's keys work wherever the focus is.
class MenuShortcutGuard : public QObject
{
    Q_OBJECT

public:
    explicit MenuShortcutGuard(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
};

} // namespace zendrix
