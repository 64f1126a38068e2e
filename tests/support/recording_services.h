// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "launch/platform_services.h"

#include <QStringList>

namespace zendrix::testing {

// Stands in for the message box and the process start: records what the program asked for and
// returns at once, as if the user had dismissed the message.
struct RecordingServices
{
    QStringList messages;
    QList<QWidget*> messageParents; // the window each message was shown over
    QList<ProgramStart> starts;
    bool startSucceeds = true;

    // Each start as the program and then its arguments, one word each.
    QList<QStringList> startedCalls() const
    {
        QList<QStringList> calls;
        for (const ProgramStart& start : starts)
            calls << QStringList{start.program} + start.arguments;
        return calls;
    }

    PlatformServices services()
    {
        PlatformServices services;
        services.showMessage = [this](QWidget* parent, const QString& text) {
            messages << text;
            messageParents << parent;
        };
        services.startProcess = [this](const ProgramStart& start) {
            starts << start;
            return startSucceeds;
        };
        return services;
    }
};

} // namespace zendrix::testing
