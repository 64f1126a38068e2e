// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "adapter/failure_report.h"

#include <QDialog>

#include <functional>

class QString;

namespace zendrix::adapter {

// The small window that tells the user why the game did not start: the report's parts, each
// shown literally and readable through the accessibility interface, and a Close button. Enter
// and Escape close it too. Text that is not valid UTF-8 shows U+FFFD for each stray byte.
class FailureWindow : public QDialog
{
public:
    explicit FailureWindow(const FailureReport& report, QWidget* parent = nullptr);
};

// Runs a Qt application that shows the window for `report` and returns once it is closed;
// returns at once, having shown nothing, when no window can be opened (display_probe.h).
// `whenShown`, when given, is called with the window once it is on screen, from the window's
// event loop.
void showFailureWindow(const FailureReport& report,
                       const std::function<void(FailureWindow&)>& whenShown = {});

// What the window says through the accessibility interface, as a screen reader would read it:
// the name and the text of each accessible object, one a line, in the tree's order.
QString accessibleText(QWidget& window);

} // namespace zendrix::adapter
