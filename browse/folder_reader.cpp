// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/folder_reader.h"

#include <algorithm>
#include <cerrno>

namespace zendrix {

namespace {

// Enough for one read that never returns, one beside it, and a listing of the volumes.
constexpr int readingThreads = 3;

ShownFolder readAsRequested(const ReadingSources& sources, const ReadRequest& request,
                            const Cancellation& cancellation)
{
    const QList<Volume> volumes = sources.listVolumes();
    ShownFolder shown;
    const bool volumeGone = !request.requiredVolume.isEmpty() &&
                            std::none_of(volumes.begin(), volumes.end(), [&](const Volume& volume) {
                                return volume.root == request.requiredVolume;
                            });
    if (volumeGone) {
        shown.path = request.path;
        shown.reading.failure = systemErrorText(ENODEV);
    } else if (request.nearestReadable) {
        shown = readNearestReadable(request.path, sources.readFolder, cancellation);
    } else {
        shown.path = request.path.isEmpty() ? request.path : absoluteCleanPath(request.path);
        shown.reading = sources.readFolder(shown.path, cancellation);
    }
    shown.reading.volumes = volumes;
    return shown;
}

} // namespace

FolderReader::FolderReader(QObject* parent)
    : QObject(parent), m_queue(new WorkQueue(readingThreads, this))
{
    connect(m_queue, &WorkQueue::settled, this, &FolderReader::settled);
}

void FolderReader::setSources(ReadingSources sources)
{
    m_sources = std::move(sources);
}

void FolderReader::read(const ReadRequest& request, FolderDone done)
{
    // The read lists the volumes anew: a listing asked for before it would only come later.
    if (m_listing != 0)
        m_queue->cancel(std::exchange(m_listing, 0));
    if (m_read.id != 0 && m_read.request == request) {
        m_read.done = std::move(done);
        return;
    }
    if (m_read.id != 0) {
        m_queue->cancel(m_read.ticket);
        m_replaced.append(std::exchange(m_read, {}));
    }
    m_replaced.removeIf([this](const Read& read) { return !m_queue->isUnderWay(read.ticket); });
    for (qsizetype at = 0; at < m_replaced.size(); ++at) {
        if (m_replaced[at].request == request && m_queue->revive(m_replaced[at].ticket)) {
            m_read = m_replaced.takeAt(at);
            m_read.done = std::move(done);
            return;
        }
    }
    const quint64 id = ++m_lastId;
    const WorkQueue::Ticket ticket =
        m_queue->post([this, id, sources = m_sources, request](const Cancellation& cancellation) {
            const ShownFolder shown = readAsRequested(sources, request, cancellation);
            return WorkQueue::Delivery([this, id, shown] { delivered(id, shown); });
        });
    m_read = {id, ticket, request, std::move(done)};
}

void FolderReader::delivered(quint64 id, const ShownFolder& folder)
{
    if (id != m_read.id)
        return;
    const FolderDone done = std::exchange(m_read, {}).done;
    done(folder);
}

bool FolderReader::hasReadsOut() const
{
    return isReading() ||
           std::any_of(m_replaced.begin(), m_replaced.end(),
                       [this](const Read& read) { return m_queue->isUnderWay(read.ticket); });
}

void FolderReader::listVolumes(VolumesDone done)
{
    if (m_listing != 0)
        m_queue->cancel(m_listing);
    m_listing = m_queue->post(
        [this, listVolumes = m_sources.listVolumes, done = std::move(done)](const Cancellation&) {
            const QList<Volume> volumes = listVolumes();
            return WorkQueue::Delivery([this, volumes, done] {
                m_listing = 0;
                done(volumes);
            });
        });
}

} // namespace zendrix
