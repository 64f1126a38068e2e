// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browse/folder_reading.h"
#include "browse/volumes.h"
#include "browse/work_queue.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace zendrix {

// How a reader reaches the system: the folders and the volumes, both asked on the reader's
// threads. The system's own unless a test hands in its own; the system's readings of one set of
// sources (and its copies) share one reading memory (folder_reading.h).
struct ReadingSources
{
    FolderSource readFolder = [memory = std::make_shared<ReadingMemory>()](
                                  const QString& folder, const Cancellation& cancellation) {
        return zendrix::readFolder(folder, cancellation, memory.get());
    };
    std::function<QList<Volume>()> listVolumes = machineVolumes;
    // Null: folders are not followed.
    std::function<FolderWatching(const QString& folder, std::int64_t changedAt)> watchFolder =
        zendrix::watchFolder;
    // The least time from one call of a follow's `changed` to the next: a folder that changes all
    // the time (a download of many files) is read again no more often than this.
    std::chrono::milliseconds followInterval{500};
};

// What a reader is asked to read.
struct ReadRequest
{
    // The folder as given; made absolute and clean on the reader's thread.
    QString path;
    // When set, the folder is read only while a volume of this root is listed: a drive picked
    // that went away fails as a device that is gone, even where its mount point is still a folder.
    QString requiredVolume = {};
    // When the folder cannot be read, the nearest folder above it that can be is read instead,
    // and nobody is told.
    bool nearestReadable = false;
    // How many watches of the folder are made before it is read (ShownFolder::watches).
    int watches = 1;

    bool operator==(const ReadRequest&) const = default;
};

// Reads the folders of one browser group off the window's thread (work_queue.h), listing the
// volumes along with each, so that a folder of a million entries or a share that stops answering
// never holds the window up. A later read replaces the one under way, which stops within one
// batch of entries, frees what it read and is never delivered; a read of the very folder that a
// replaced read is still reading takes that read over. A read that never returns holds one
// thread; the next read runs beside it. The reader also follows the folder its group shows: it
// tells when that folder's entries may have changed, so that the group reads it again through
// the reader, as any other read.
class FolderReader : public QObject
{
    Q_OBJECT

public:
    using FolderDone = std::function<void(const ShownFolder& folder)>;
    using VolumesDone = std::function<void(const QList<Volume>& volumes)>;
    using Changed = std::function<void()>;

    explicit FolderReader(QObject* parent = nullptr);
    ~FolderReader() override;

    void setSources(ReadingSources sources);

    // Reads what is asked and calls `done` on this object's thread with the folder (its
    // reading's failure says why when it could not be read), unless a later read replaced it.
    void read(const ReadRequest& request, FolderDone done);
    // Reads as read() does, but beside the reads read() asks for: neither replaces the other, and
    // nothing cancels it but the reader's end. For a folder read once for several groups (where
    // they start), which an open in the group whose reader reads it must not stop; it holds one
    // thread of the reader's while it is under way, counts in isSettled() and waits while held.
    void readBeside(const ReadRequest& request, FolderDone done);
    // Lists the volumes and calls `done` with them, unless a later listing or a later read (which
    // lists them too) replaced this one.
    void listVolumes(VolumesDone done);

    // Follows `folder` as it was read, with the first of its watches (else one made now, which
    // tells a change since the reading by the folder's change time), in place of the folder
    // followed before: calls `changed`
    // on this object's thread once an entry of it may have been added, removed or renamed, or it
    // has gone (also when that happened between its reading and the watch): for the first change
    // as soon as the event loop runs, then no sooner than the sources' followInterval after the
    // call before, and never while a read is under way (it comes once no read is). The watch is
    // made on the reader's threads (watchFolder of the sources); a folder not read is not followed.
    void follow(const ShownFolder& folder, Changed changed);

    // Whether a read has yet to call its `done`.
    bool isReading() const { return m_read.id != 0; }
    // Whether a read, the last one asked for or one it replaced, has yet to come back from its
    // thread; a replaced read that never returns keeps this true.
    bool hasReadsOut() const;
    // Whether nothing asked of the reader is under way or waiting to be delivered.
    bool isSettled() const { return m_queue->isSettled(); }
    // Results wait while held, and come in order once released (work_queue.h).
    void setHeld(bool held) { m_queue->setHeld(held); }
    // Whether results have come back and wait for the hold to end.
    bool hasHeldResults() const { return m_queue->hasHeld(); }

signals:
    // The reader has become settled.
    void settled();

private:
    struct Read
    {
        quint64 id = 0;
        WorkQueue::Ticket ticket = 0;
        ReadRequest request;
        FolderDone done;
    };

    void delivered(quint64 id, const ShownFolder& folder);
    void stopFollowing();
    void watched(const FolderWatching& watching);
    void changeSeen();
    void followDelayPassed();

    WorkQueue* m_queue;
    ReadingSources m_sources;
    quint64 m_lastId = 0;
    Read m_read;
    // Reads replaced that may still be under way.
    QList<Read> m_replaced;
    WorkQueue::Ticket m_listing = 0;
    // The folder followed: the watch being made, then the watch and its notifier.
    WorkQueue::Ticket m_watching = 0;
    std::shared_ptr<FolderWatch> m_watch;
    std::unique_ptr<QSocketNotifier> m_notifier;
    Changed m_changed;
    QTimer* m_followDelay;
    QElapsedTimer m_lastFollow;
};

} // namespace zendrix
