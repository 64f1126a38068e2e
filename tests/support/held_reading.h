// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A folder reading that holds one folder's read until the test releases it, as a network share
// that stops answering would; every other folder is read at once. It reads the real folder once
// released.

#include "browse/folder_reader.h"
#include "tests/support/deadline.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace zendrix::testing {

class HeldReading
{
public:
    explicit HeldReading(const QString& held) : m_state(std::make_shared<State>())
    {
        m_state->held = held;
    }
    // Lets a held read go and waits for it to return, so that no read outlives the test.
    ~HeldReading()
    {
        release();
        waitUntil([](const State& state) { return state.started == state.returned; });
    }
    HeldReading(const HeldReading&) = delete;
    HeldReading& operator=(const HeldReading&) = delete;

    // The system's folders and volumes, but for the held read.
    ReadingSources sources() const
    {
        ReadingSources sources;
        sources.readFolder = reader();
        return sources;
    }

    FolderSource reader() const
    {
        return [state = m_state](const QString& folder, const Cancellation& cancellation) {
            if (folder != state->held)
                return readFolder(folder, cancellation);
            std::unique_lock lock(state->mutex);
            ++state->started;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->released; });
            state->stoppedOnRelease += cancellation.isRequested();
            lock.unlock();
            FolderReading reading = readFolder(folder, cancellation);
            lock.lock();
            ++state->returned;
            state->changed.notify_all();
            return reading;
        };
    }

    // Whether a read of the held folder has begun (and waits), within the deadline.
    bool waitUntilHeld()
    {
        return waitUntil([](const State& state) { return state.started > 0; });
    }
    void release()
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }
    // How many reads of the held folder have begun.
    int started() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->started;
    }
    // How many held reads had been told to stop by the time they were let go.
    int stoppedOnRelease() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->stoppedOnRelease;
    }
    // Whether every held read has returned its reading, within the deadline.
    bool waitUntilReturned()
    {
        return waitUntil([](const State& state) { return state.started == state.returned; });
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
        int stoppedOnRelease = 0;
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
