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
// The requests put to an adapter are recorded too, and then started as the program starts them.
struct RecordingServices
{
    QStringList messages;
    QList<QWidget*> messageParents; // the window each message was shown over
    QList<ProgramStart> starts;
    // What each start comes to.
    StartOutcome startOutcome = {};
    std::shared_ptr<std::mutex> startLock = std::make_shared<std::mutex>();
    // Shared with the services handed out, which may outlive a copy of this.
    std::shared_ptr<QList<RequestStart>> requests = std::make_shared<QList<RequestStart>>();

    // Each request put to an adapter whose first argument is `option` (such as "--titles"), as
    // the adapter's name and then its variables, "NAME=value" each.
    QList<QStringList> requestsFor(const QString& option) const
    {
        const std::lock_guard lock(*startLock);
        QList<QStringList> found;
        for (const RequestStart& request : std::as_const(*requests)) {
            if (request.arguments.value(0) != option)
                continue;
            QStringList words{request.adapter};
            for (const auto& [name, value] : request.environment)
                words << name + u'=' + value;
            found << words;
        }
        return found;
    }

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
        services.startRequest = [lock = startLock, requests = requests](const RequestStart& start,
                                                                        QObject* parent) {
            {
                const std::lock_guard locked(*lock);
                *requests << start;
            }
            return zendrix::startRequest(start, parent);
        };
        return services;
    }
};

} // namespace zendrix::testing
