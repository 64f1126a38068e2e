// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A stamp reading for the audit (machines/caches.h, StampSource) that holds the look at one folder
// until the test releases it, as a ROM folder on a share that stops answering would; any other
// folder is looked at at once. A look asked on the window's thread is never held: it is counted,
// so that a test fails at once rather than wait for a release that the held thread would never
// reach.

#include "machines/caches.h"
#include "tests/support/deadline.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace zendrix::testing {

class HeldStamps
{
public:
    explicit HeldStamps(const QString& held) : m_state(std::make_shared<State>())
    {
        m_state->held = held;
    }
    // Lets a held look go and waits for it to return, so that none outlives the test.
    ~HeldStamps()
    {
        release();
        waitUntil([](const State& state) { return state.started == state.returned; });
    }
    HeldStamps(const HeldStamps&) = delete;
    HeldStamps& operator=(const HeldStamps&) = delete;

    StampSource source() const
    {
        return [state = m_state](const QString& folder) {
            if (folder != state->held)
                return readFolderStamps(folder);
            std::unique_lock lock(state->mutex);
            if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
                ++state->onWindowThread;
                return readFolderStamps(folder);
            }
            ++state->started;
            state->changed.notify_all();
            // Held until released.
            state->changed.wait(lock, [&] { return state->released; });
            lock.unlock();
            StampReading reading = readFolderStamps(folder);
            lock.lock();
            ++state->returned;
            state->changed.notify_all();
            return reading;
        };
    }

    // Whether a look at the held folder has begun (and waits), within the deadline, the
    // window's events handled meanwhile; false at once for a look asked on the window's thread,
    // or once `passedBy` tells that what the look would hold has happened without it.
    bool waitUntilHeld(const std::function<bool()>& passedBy = [] { return false; })
    {
        const auto begun = [this] {
            const std::lock_guard lock(m_state->mutex);
            return m_state->started > 0 || m_state->onWindowThread > 0;
        };
        return QTest::qWaitFor([&] { return begun() || passedBy(); }, deadlineMs) && begun() &&
               onWindowThread() == 0;
    }
    void release()
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }
    // How many looks at the held folder were asked on the window's thread.
    int onWindowThread() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->onWindowThread;
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        QString held;
        bool released = false;
        int started = 0;
        int returned = 0;
        int onWindowThread = 0;
    };

    template <typename Condition> bool waitUntil(Condition condition)
    {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, std::chrono::milliseconds(deadlineMs),
                                         [&] { return condition(*m_state); });
    }

    std::shared_ptr<State> m_state;
};

} // namespace zendrix::testing
