// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "launch/process_start.h"

#include <QString>

#include <functional>

class QWidget;

namespace zendrix {

// The two ways the program reaches outside itself. The window receives them at construction, so
// tests hand in their own and observe every message shown and every process started.
struct PlatformServices
{
    // Shows `text` in a modal message box with a single OK button, no icon and the application
    // title; returns when the user has dismissed it.
    std::function<void(QWidget* parent, const QString& text)> showMessage;
    // Starts the program that the start's command text names, detached; false when nothing
    // could be started.
    std::function<bool(const ProgramStart& start)> startProcess;
};

// The real message box and the real process start.
PlatformServices systemServices();

} // namespace zendrix
