// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/platform_services.h"

#include "launch/message_box.h"
#include "launch/process_start.h"
#include "machines/caches.h"

#include <QCoreApplication>

namespace zendrix {

PlatformServices systemServices()
{
    PlatformServices services;
    services.showMessage = showLiteralMessage;
    services.startProcess = startDetachedProgram;
    services.startRequest = startRequest;
    // Qt read its own folder at its start-up; whether an adapter is there is asked off the
    // window's thread by each pick (adapterRoute()) and start (startDetachedProgram()).
    services.adapter = QCoreApplication::applicationDirPath();
    services.auditCache = defaultAuditCacheFolder();
    return services;
}

} // namespace zendrix
