// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Waiting for work handed off the window's thread, or another process, to come back and be shown.

#include "tests/support/deadline.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

namespace zendrix::testing {

// Waits, handling events, until `done` holds or `wentWrong` does: a state from which `done` can no
// longer come (a process ended, a reading finished, a verdict other than the one awaited told).
// True only when done. The deadline only bounds a hung program; unlike QTRY_*, a failed wait
// ends at once, with no second and third wait to tell whether a longer one would have done. A
// caller that compares what it waited for right after may drop the result: the comparison shows
// the values.
template <typename Done, typename WentWrong>
bool waitUntil(Done done, WentWrong wentWrong, int timeoutMs = deadlineMs)
{
    return QTest::qWaitFor([&] { return done() || wentWrong(); }, timeoutMs) && done();
}

// The same where no state but the deadline tells that `done` will not come.
template <typename Done> bool waitUntil(Done done, int timeoutMs = deadlineMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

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
