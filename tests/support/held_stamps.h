// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A stamp reading for the audit (machines/caches.h, StampSource) that holds the look at one folder
// until the test releases it, as a ROM folder on a share that stops answering would; any other
// folder is looked at at once. A look asked on the window's thread is never held: it is counted,
// so that a test fails at once rather than wait for a release that the held thread would never
// reach.

#include "machines/caches.h"
#include "tests/support/deadline.h"
#include "tests/support/hold_gate.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace zendrix::testing {

class HeldStamps
{
public:
    explicit HeldStamps(const QString& held)
        : m_held(held), m_onWindowThread(std::make_shared<std::atomic<int>>(0))
    {}
    // Lets a held look go and waits for it to return, so that none outlives the test.
    ~HeldStamps() { m_gate.releaseAndWait(); }
    HeldStamps(const HeldStamps&) = delete;
    HeldStamps& operator=(const HeldStamps&) = delete;

    StampSource source() const
    {
        return [gate = m_gate, held = m_held,
                onWindowThread = m_onWindowThread](const QString& folder) {
            if (folder != held)
                return readFolderStamps(folder);
            if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
                ++*onWindowThread;
                return readFolderStamps(folder);
            }
            return gate.pass([&] { return readFolderStamps(folder); });
        };
    }

    // Whether a look at the held folder has begun (and waits), within the deadline, the
    // window's events handled meanwhile; false at once for a look asked on the window's thread,
    // or once `passedBy` tells that what the look would hold has happened without it.
    bool waitUntilHeld(const std::function<bool()>& passedBy = [] { return false; }) const
    {
        const auto begun = [this] {
            return m_gate.started() > 0 || onWindowThread() > 0;
        };
        return QTest::qWaitFor([&] { return begun() || passedBy(); }, deadlineMs) && begun() &&
               onWindowThread() == 0;
    }
    void release() const { m_gate.release(); }
    // How many looks at the held folder were asked on the window's thread.
    int onWindowThread() const { return *m_onWindowThread; }

private:
    HoldGate m_gate;
    QString m_held;
    std::shared_ptr<std::atomic<int>> m_onWindowThread;
};

} // namespace zendrix::testing
