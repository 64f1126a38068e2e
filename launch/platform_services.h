// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "launch/process_start.h"

#include <QString>

#include <functional>

class QWidget;

namespace zendrix {

// The ways the program reaches outside itself. The window receives them at construction, so
// tests hand in their own and observe every message shown and every process started.
struct PlatformServices
{
    // Shows `text` in a modal message box with a single OK button, no icon and the application
    // title; returns when the user has dismissed it.
    std::function<void(QWidget* parent, const QString& text)> showMessage;
    // Starts the program that the start's command text names, detached; false when nothing
    // could be started.
    std::function<bool(const ProgramStart& start)> startProcess;
    // The zendrix-mame installed beside the front-end (adapterBesideFrontEnd()), through which a
    // picked mame or mame64 is asked for its machines' titles (titles_request.h); empty for none.
    QString installedAdapter = {};
};

// The real message box, the real process start and the adapter installed beside the program.
PlatformServices systemServices();

} // namespace zendrix
