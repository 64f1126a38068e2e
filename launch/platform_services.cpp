// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/platform_services.h"

#include "launch/adapter_route.h"
#include "launch/message_box.h"
#include "launch/process_start.h"
#include "machines/caches.h"

#include "handoff/mame_handoff.h"

#include <QCoreApplication>

#include <algorithm>

namespace zendrix {

QString adaptersBesideFrontEnd()
{
    const QString folder = QCoreApplication::applicationDirPath();
    // findProgram() takes a path with a slash as it stands.
    const bool holdsOne = std::ranges::any_of(
        handoff::emulatorFamilies, [&folder](const handoff::EmulatorFamily& family) {
            return !findProgram(adapterIn(folder, family)).filePath.isEmpty();
        });
    return holdsOne ? folder : QString();
}

PlatformServices systemServices()
{
    PlatformServices services;
    services.showMessage = showLiteralMessage;
    services.startProcess = startDetachedProgram;
    services.startRequest = startRequest;
    services.adapter = adaptersBesideFrontEnd();
    services.auditCache = defaultAuditCacheFolder();
    return services;
}

} // namespace zendrix
