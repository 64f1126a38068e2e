// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "adapter/core/failure_report.h"

#include <QDialog>

#include <chrono>
#include <functional>

namespace zendrix::adapter {

// The small window that tells the user why the game did not start: the report's title as its
// own title and accessible name, the summary's first line as its accessible description, the
// report's parts, each shown literally and readable through the accessibility interface, and a
// Close button. Enter and Escape close it too. Text that is not valid UTF-8 shows U+FFFD for
// each stray byte. It carries Zendrix's icon. However small it is made, down to its minimum
// size, no text covers another and none is cut: the emulator's lines scroll instead, showing
// their end and the last line that begins "Fatal error" from its beginning, until someone
// scrolls them; it opens no larger than its screen's free area.
class FailureWindow : public QDialog
{
public:
    explicit FailureWindow(const FailureReport& report, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fitToScreen();
};

// Runs a Qt application that shows the window for `report` and returns once it is closed;
// returns at once, having shown nothing, when no window can be opened (display_probe.h: a
// window system that does not answer within `windowSystemTimeLimit` counts as gone). The
// application names Zendrix's desktop file, so that a dock shows the window as Zendrix's.
// `whenShown`, when given, is called with the window once it is on screen, from the window's
// event loop.
void showFailureWindow(const FailureReport& report, std::chrono::milliseconds windowSystemTimeLimit,
                       const std::function<void(FailureWindow&)>& whenShown = {});

} // namespace zendrix::adapter
