// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "launch/launch_commands.h"
#include "launch/platform_services.h"

#include <QStringList>

#include <memory>
#include <mutex>

namespace zendrix::testing {

// Start Game's start run where it is asked for, and told at once, as the window's work queue
// runs it later off its thread.
inline const StartRunner startAtOnce = [](const std::function<QString()>& start,
                                          const std::function<void(const QString&)>& tell) {
    tell(start());
};

// Stands in for the message box and the process start: records what the program asked for and
// returns at once, as if the user had dismissed the message. The window starts processes off
// its own thread, so the starts are recorded under a lock; read them once the window is settled.
struct RecordingServices
{
    QStringList messages;
    QList<QWidget*> messageParents; // the window each message was shown over
    QList<ProgramStart> starts;
    // What each start comes to.
    StartOutcome startOutcome = {};
    std::shared_ptr<std::mutex> startLock = std::make_shared<std::mutex>();

    // Each start as the program and then its arguments, one word each.
    QList<QStringList> startedCalls() const
    {
        const std::lock_guard lock(*startLock);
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
        services.startProcess = [this, lock = startLock](const ProgramStart& start) {
            const std::lock_guard locked(*lock);
            starts << start;
            return startOutcome;
        };
        return services;
    }
};

} // namespace zendrix::testing
