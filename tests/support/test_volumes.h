// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browse/folder_reader.h"
#include "browse/volumes.h"

#include <QList>

#include <memory>
#include <mutex>

namespace zendrix::testing {

// The volumes a test lists, which it may change while the readers list them on their threads.
class TestVolumes
{
public:
    explicit TestVolumes(const QList<Volume>& volumes = {}) : m_state(std::make_shared<State>())
    {
        m_state->volumes = volumes;
    }

    void operator=(const QList<Volume>& volumes)
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->volumes = volumes;
    }
    void append(const Volume& volume)
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->volumes.append(volume);
    }

    // Reading sources that list these volumes, and read folders with `readFolder` when given.
    ReadingSources sources(const FolderSource& readFolder = {}) const
    {
        ReadingSources sources;
        if (readFolder)
            sources.readFolder = readFolder;
        sources.listVolumes = [state = m_state] {
            const std::lock_guard lock(state->mutex);
            return state->volumes;
        };
        return sources;
    }

private:
    struct State
    {
        std::mutex mutex;
        QList<Volume> volumes;
    };
    std::shared_ptr<State> m_state;
};

} // namespace zendrix::testing
