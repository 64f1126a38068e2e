// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the held fixtures (held_reading.h, held_stamps.h) share: a gate that holds each call put
// through it until the test releases it, as a share that stops answering would, and counts the
// calls begun and returned, so that a fixture can wait for them and none outlives its test.

#include "tests/support/deadline.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace zendrix::testing {

class HoldGate
{
public:
    HoldGate() : m_state(std::make_shared<State>()) {}

    // Counts the call begun, waits until released, then makes it (outside the gate's lock).
    // `atRelease` runs under the lock as the call is let go, for what a fixture notes of it.
    template <typename Call, typename AtRelease> auto pass(Call call, AtRelease atRelease) const
    {
        std::unique_lock lock(m_state->mutex);
        ++m_state->started;
        m_state->changed.notify_all();
        m_state->changed.wait(lock, [&] { return m_state->released; });
        atRelease();
        lock.unlock();
        auto result = call();
        lock.lock();
        ++m_state->returned;
        m_state->changed.notify_all();
        return result;
    }
    template <typename Call> auto pass(Call call) const
    {
        return pass(call, [] {});
    }

    void release() const
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }
    // How many calls have begun.
    int started() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->started;
    }
    // Whether a call has begun (and waits), within the deadline.
    bool waitUntilStarted() const
    {
        return waitUntil([](const State& state) { return state.started > 0; });
    }
    // Whether every call begun has returned, within the deadline.
    bool waitUntilReturned() const
    {
        return waitUntil([](const State& state) { return state.started == state.returned; });
    }
    // Releases the gate and waits for every call to return, so that none outlives the test.
    void releaseAndWait() const
    {
        release();
        waitUntilReturned();
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        int started = 0;
        int returned = 0;
    };

    template <typename Condition> bool waitUntil(Condition condition) const
    {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, std::chrono::milliseconds(deadlineMs),
                                         [&] { return condition(*m_state); });
    }

    std::shared_ptr<State> m_state;
};

} // namespace zendrix::testing
