// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/folder_loader.h"

#include <mutex>
#include <thread>

namespace zendrix {

// Where a reading thread hands its result in. The loader may be gone by then: the mutex keeps it
// from going while a result is posted to it, and Qt drops a posted result with its receiver.
struct FolderLoader::Mailbox
{
    std::mutex mutex;
    FolderLoader* loader;
};

FolderLoader::FolderLoader(QObject* parent)
    : QObject(parent), m_reader(readFolder), m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->loader = this;
}

FolderLoader::~FolderLoader()
{
    const std::lock_guard lock(m_mailbox->mutex);
    m_mailbox->loader = nullptr;
}

void FolderLoader::setReader(FolderReader reader)
{
    m_reader = std::move(reader);
}

void FolderLoader::load(const QString& folder)
{
    const quint64 load = ++m_latest;
    m_loading = true;
    // A thread of its own rather than a pool's: a pool is waited for at exit, and a read that
    // never returns would then keep the program from ending.
    std::thread([mailbox = m_mailbox, reader = m_reader, folder, load] {
        ShownFolder shown{folder, reader(folder)};
        const std::lock_guard lock(mailbox->mutex);
        if (FolderLoader* loader = mailbox->loader) {
            QMetaObject::invokeMethod(
                loader, [loader, load, shown = std::move(shown)] { loader->deliver(load, shown); },
                Qt::QueuedConnection);
        }
    }).detach();
}

void FolderLoader::deliver(quint64 load, const ShownFolder& folder)
{
    if (load != m_latest)
        return;
    m_loading = false;
    emit loaded(folder);
}

} // namespace zendrix
