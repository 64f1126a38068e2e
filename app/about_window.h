// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

namespace zendrix {

// Names the program and its authors. Every opening creates a fresh window; closing discards it.
// It is modal: the main window takes no input while it is open. Its one button closes it, also
// from the keyboard with Enter or Space; Escape does not, as there is nothing to cancel.
//
// It opens at its place over the middle of the main window, moved by `mainWindowMoved`, how far
// the main window's client area now is from its own place, and kept on the screen.
class AboutWindow : public QDialog
{
    Q_OBJECT

public:
    AboutWindow(QWidget* parent, QPoint mainWindowMoved);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace zendrix
