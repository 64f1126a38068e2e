// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A folder reading that holds one folder's read until the test releases it, as a network share
// that stops answering would; every other folder is read at once. It reads the real folder once
// released.

#include "browse/folder_reader.h"
#include "tests/support/hold_gate.h"

#include <atomic>
#include <memory>

namespace zendrix::testing {

class HeldReading
{
public:
    explicit HeldReading(const QString& held)
        : m_held(held), m_stoppedOnRelease(std::make_shared<std::atomic<int>>(0))
    {}
    // Lets a held read go and waits for it to return, so that no read outlives the test.
    ~HeldReading() { m_gate.releaseAndWait(); }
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
        return [gate = m_gate, held = m_held, stopped = m_stoppedOnRelease](
                   const QString& folder, const Cancellation& cancellation) {
            if (folder != held)
                return readFolder(folder, cancellation);
            return gate.pass([&] { return readFolder(folder, cancellation); },
                             [&] { *stopped += cancellation.isRequested(); });
        };
    }

    // Whether a read of the held folder has begun (and waits), within the deadline.
    bool waitUntilHeld() const { return m_gate.waitUntilStarted(); }
    void release() const { m_gate.release(); }
    // How many reads of the held folder have begun.
    int started() const { return m_gate.started(); }
    // How many held reads had been told to stop by the time they were let go.
    int stoppedOnRelease() const { return *m_stoppedOnRelease; }
    // Whether every held read has returned its reading, within the deadline.
    bool waitUntilReturned() const { return m_gate.waitUntilReturned(); }

private:
    HoldGate m_gate;
    QString m_held;
    std::shared_ptr<std::atomic<int>> m_stoppedOnRelease;
};

} // namespace zendrix::testing
