// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "launch/process_start.h"
#include "machines/adapter_request.h"
#include "machines/audit_request.h"
#include "machines/caches.h"

#include <QString>

#include <functional>

class QWidget;

namespace zendrix {

// The ways the program reaches outside itself, and where the adapters it may start in another
// program's place are. The window receives them at construction, so tests hand in their own and
// observe every message shown, every process started and every request put to an adapter.
struct PlatformServices
{
    // Shows `text` in a modal message box with a single OK button, no icon and the application
    // title; returns when the user has dismissed it.
    std::function<void(QWidget* parent, const QString& text)> showMessage;
    // Starts the start's program on its arguments, detached; says why when nothing could be
    // started.
    std::function<StartOutcome(const ProgramStart& start)> startProcess;
    // Puts a request to an adapter, such as the machines' titles (titles_request.h).
    RequestStarter startRequest = zendrix::startRequest;
    // Where the adapters are: the folder beside the front-end where the adapter of each emulator
    // family is looked for under its name (handoff/mame_handoff.h), through which a picked mame
    // or mame64 is started and asked for its machines' titles (adapter_route.h), each time off
    // the window's thread; empty for none. A folder that holds none is as none.
    QString adapter = {};
    // Where the audit keeps what it found (machines/caches.h): $XDG_CACHE_HOME/zendrix by default;
    // empty for no cache.
    QString auditCache = {};
    // How the audit looks at the ROM folder's files, on the work queue (machines/caches.h).
    StampSource auditStamps = readFolderStamps;
    // How long the audit may say nothing while verdicts are owed (machines/audit_request.h).
    std::chrono::milliseconds auditSilenceLimit = auditAnswerLimit;
    // How long the audit's adapter, asked to stop, may take to end before it is killed
    // (machines/audit_request.h).
    std::chrono::milliseconds auditStopGrace = zendrix::auditStopGrace;
    // How long the window's end waits for the audit's verdicts to be kept
    // (machines/audit_request.h).
    std::chrono::milliseconds auditKeepLimit = zendrix::auditKeepLimit;
};

// The real message box, the real process start and requests, and the adapters beside the
// front-end: its own folder, where the install puts them and the build links the built ones.
// Asks the file system nothing.
PlatformServices systemServices();

} // namespace zendrix
