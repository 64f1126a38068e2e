// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/platform_services.h"

#include "launch/adapter_route.h"
#include "launch/message_box.h"
#include "launch/process_start.h"

namespace zendrix {

PlatformServices systemServices()
{
    PlatformServices services;
    services.showMessage = showLiteralMessage;
    services.startProcess = startDetachedProgram;
    services.installedAdapter = adapterBesideFrontEnd();
    return services;
}

} // namespace zendrix
