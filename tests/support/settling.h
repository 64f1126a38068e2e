// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Waiting for work handed off the window's thread to come back and be shown.

#include "tests/support/deadline.h"

#include <QDeadlineTimer>
#include <QSignalSpy>

namespace zendrix::testing {

// Waits until `settling` (a reader, a browser group, the window: anything with isSettled() and a
// settled() signal) is settled; false when the deadline passed first.
template <typename Settling> bool waitUntilSettled(Settling& settling)
{
    const QDeadlineTimer deadline(deadlineMs);
    QSignalSpy settled(&settling, &Settling::settled);
    while (!settling.isSettled()) {
        if (!settled.wait(int(std::max<qint64>(deadline.remainingTime(), 1))) &&
            deadline.hasExpired())
            return settling.isSettled();
    }
    return true;
}

} // namespace zendrix::testing
