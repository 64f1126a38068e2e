// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/folder_reader.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>

namespace zendrix {

namespace {

// Enough for one read that never returns, one beside it, and a listing of the volumes.
constexpr int readingThreads = 3;

// Runs on one of the queue's threads and uses nothing of the reader itself, just the sources and
// the request it is handed. The volumes are listed first, since the check for the required one
// needs them, and go into the result whether or not the folder can be read.
ShownFolder readAsRequested(const ReadingSources& sources, const ReadRequest& request,
                            const Cancellation& cancellation)
{
    const QList<Volume> volumes = sources.listVolumes();
    ShownFolder shown;
    const bool volumeGone = !request.requiredVolume.isEmpty() &&
                            std::none_of(volumes.begin(), volumes.end(), [&](const Volume& volume) {
                                return volume.root == request.requiredVolume;
                            });
    // The folder is not touched here: the failure carries the system's text for ENODEV, and the
    // path stays as it was asked for, not made absolute.
    if (volumeGone) {
        shown.path = request.path;
        shown.reading.failure = systemErrorText(ENODEV);
        shown.reading.volumes = volumes;
        return shown;
    }
    // Watched before it is read, so that whatever changes after the reading began is told.
    const QString path = request.path.isEmpty() ? request.path : absoluteCleanPath(request.path);
    QList<std::shared_ptr<FolderWatch>> watches;
    // Counts attempts, not watches: where one cannot be made, the list just ends up shorter. The
    // change time passed is 0, as nothing has been read yet to compare with.
    for (int made = 0; sources.watchFolder && !path.isEmpty() && made < request.watches; ++made) {
        if (std::shared_ptr<FolderWatch> watch = sources.watchFolder(path, 0).watch)
            watches.append(std::move(watch));
    }
    if (request.nearestReadable) {
        shown = readNearestReadable(request.path, sources.readFolder, cancellation);
    } else {
        shown.path = path;
        shown.reading = sources.readFolder(shown.path, cancellation);
    }
    // The watches are of the folder asked for. If /a/b could not be read and /a is shown in its
    // place, they would tell of the wrong folder, so they are dropped.
    if (shown.reading.succeeded() && shown.path == path)
        shown.watches = std::move(watches);
    shown.reading.volumes = volumes;
    return shown;
}

} // namespace

FolderReader::FolderReader(QObject* parent)
    : QObject(parent), m_queue(new WorkQueue(readingThreads, this)), m_followDelay(new QTimer(this))
{
    connect(m_queue, &WorkQueue::settled, this, &FolderReader::settled);
    m_followDelay->setSingleShot(true);
    connect(m_followDelay, &QTimer::timeout, this, &FolderReader::followDelayPassed);
}

FolderReader::~FolderReader()
{
    stopFollowing();
}

// Each task takes a copy of the sources when it is posted, so one already under way goes on with
// those it started with.
void FolderReader::setSources(ReadingSources sources)
{
    m_sources = std::move(sources);
}

// Tries the cheapest way first: join the equal read under way, then revive an equal one that was
// replaced, and only then post a new one.
void FolderReader::read(const ReadRequest& request, FolderDone done)
{
    // The read lists the volumes anew: a listing asked for before it would only come later.
    if (m_listing != 0)
        m_queue->cancel(std::exchange(m_listing, 0));
    if (m_read.id != 0 && m_read.request == request) {
        // The newer callback takes the place of the earlier one, which is never called.
        m_read.done = std::move(done);
        return;
    }
    // A cancelled read is kept in the list while it is under way, so that a later equal request
    // can take it over and hasReadsOut() can count it.
    if (m_read.id != 0) {
        m_queue->cancel(m_read.ticket);
        m_replaced.append(std::exchange(m_read, {}));
    }
    m_replaced.removeIf([this](const Read& read) { return !m_queue->isUnderWay(read.ticket); });
    for (qsizetype at = 0; at < m_replaced.size(); ++at) {
        if (m_replaced[at].request == request && m_queue->revive(m_replaced[at].ticket)) {
            // The revived read keeps its id, which its delivery compares with m_read's.
            m_read = m_replaced.takeAt(at);
            m_read.done = std::move(done);
            return;
        }
    }
    // Ids start at 1, since 0 in m_read means that no read is under way.
    const quint64 id = ++m_lastId;
    const WorkQueue::Ticket ticket =
        m_queue->post([this, id, sources = m_sources, request](const Cancellation& cancellation) {
            const ShownFolder shown = readAsRequested(sources, request, cancellation);
            return WorkQueue::Delivery([this, id, shown] { delivered(id, shown); });
        });
    m_read = {id, ticket, request, std::move(done)};
}

void FolderReader::readBeside(const ReadRequest& request, FolderDone done)
{
    // No ticket is kept: only the queue's end cancels it.
    m_queue->post(
        [sources = m_sources, request, done = std::move(done)](const Cancellation& cancellation) {
            ShownFolder shown = readAsRequested(sources, request, cancellation);
            return WorkQueue::Delivery([done, shown = std::move(shown)] { done(shown); });
        });
}

void FolderReader::delivered(quint64 id, const ShownFolder& folder)
{
    if (id != m_read.id)
        return;
    // m_read is emptied before the call, so isReading() is already false inside the callback and a
    // read it starts is not overwritten afterwards.
    const FolderDone done = std::exchange(m_read, {}).done;
    done(folder);
}

bool FolderReader::hasReadsOut() const
{
    // The list is pruned just in read(), so it may still hold reads that have ended; each is
    // checked with the queue.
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

void FolderReader::follow(const ShownFolder& folder, Changed changed)
{
    stopFollowing();
    m_changed = std::move(changed);
    // This watch was made before the folder was read, so no change time is needed to find what
    // happened since.
    if (!folder.watches.isEmpty() && folder.watches.front()) {
        watched({folder.watches.front()});
        return;
    }
    if (!m_sources.watchFolder || folder.path.isEmpty() || !folder.reading.succeeded())
        return;
    // A folder read elsewhere (where the groups start) is watched once it is shown; its change
    // time tells what changed in between.
    m_watching = m_queue->post([this, watchFolder = m_sources.watchFolder, path = folder.path,
                                changedAt = folder.reading.changedAt](const Cancellation&) {
        const FolderWatching watching = watchFolder(path, changedAt);
        return WorkQueue::Delivery([this, watching] {
            m_watching = 0;
            watched(watching);
        });
    });
}

// m_lastFollow is left alone: a change usually leads to another reading and another follow(), and
// the interval must hold across them.
void FolderReader::stopFollowing()
{
    if (m_watching != 0)
        m_queue->cancel(std::exchange(m_watching, 0));
    // The notifier goes before the descriptor it watches is closed.
    m_notifier.reset();
    m_watch.reset();
    m_followDelay->stop();
}

void FolderReader::watched(const FolderWatching& watching)
{
    if (watching.watch) {
        m_watch = watching.watch;
        m_notifier =
            std::make_unique<QSocketNotifier>(m_watch->descriptor(), QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
            if (m_watch->takeChanges())
                changeSeen();
        });
    }
    if (watching.changedSinceRead)
        changeSeen();
}

void FolderReader::changeSeen()
{
    // Changes that come while the timer runs are told by the one call it leads to.
    if (m_followDelay->isActive())
        return;
    const qint64 interval = m_sources.followInterval.count();
    const qint64 since = m_lastFollow.isValid() ? m_lastFollow.elapsed() : interval;
    // With an interval of 500 ms, a change 200 ms after the last call waits 300 ms; after 900 ms
    // the difference is -400, clamped to 0. With no call before, the wait is 0 too.
    m_followDelay->start(int(std::clamp<qint64>(interval - since, 0, interval)));
}

void FolderReader::followDelayPassed()
{
    // A read under way shows a folder read after the change, or leaves this one followed.
    if (isReading()) {
        // Looks again after each interval until no read is under way, so the change is put off,
        // not lost.
        m_followDelay->start(m_sources.followInterval);
        return;
    }
    m_lastFollow.start();
    if (m_changed)
        m_changed();
}

} // namespace zendrix
