// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/platform_services.h"

#include "launch/message_box.h"
#include "launch/process_start.h"

#include "handoff/mame_handoff.h"

#include <QCoreApplication>
#include <QDir>

namespace zendrix {

QString adapterBesideFrontEnd()
{
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QString::fromUtf8(handoff::adapterName.data(),
                                                         qsizetype(handoff::adapterName.size())));
    // findProgram() takes a path with a slash as it stands.
    return findProgram(path).filePath;
}

PlatformServices systemServices()
{
    PlatformServices services;
    services.showMessage = showLiteralMessage;
    services.startProcess = startDetachedProgram;
    services.adapter = adapterBesideFrontEnd();
    return services;
}

} // namespace zendrix
