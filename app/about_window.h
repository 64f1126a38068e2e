#pragma once

#include <QWidget>

namespace zendrix {

// Names the program and its authors. Every opening creates a fresh window; closing discards it.
// It is modal: the main window takes no input while it is open. Its one button closes it, also
// from the keyboard with Enter or Space; Escape does not, as there is nothing to cancel.
class AboutWindow : public QWidget
{
    Q_OBJECT

public:
    explicit AboutWindow(QWidget* parent);
};

} // namespace zendrix
