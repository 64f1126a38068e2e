// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "launch/process_start.h"

#include <QString>

#include <functional>

class QWidget;

namespace zendrix {

// The two ways the program reaches outside itself, and the one program it may start in another's
// place. The window receives them at construction, so tests hand in their own and observe every
// message shown and every process started.
struct PlatformServices
{
    // Shows `text` in a modal message box with a single OK button, no icon and the application
    // title; returns when the user has dismissed it.
    std::function<void(QWidget* parent, const QString& text)> showMessage;
    // Starts the start's program on its arguments, detached; false when nothing could be
    // started.
    std::function<bool(const ProgramStart& start)> startProcess;
    // The zendrix-mame beside the front-end, through which a picked mame or mame64 is started and
    // asked for its machines' titles (adapter_route.h, titles_request.h); empty for none.
    QString adapter = {};
};

// The zendrix-mame in the front-end's own folder (where the install puts it, and where the build
// links the built one); empty when there is no executable file of that name.
QString adapterBesideFrontEnd();

// The real message box, the real process start and the adapter beside the front-end.
PlatformServices systemServices();

} // namespace zendrix
