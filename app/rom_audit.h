// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "launch/adapter_route.h"
#include "machines/adapter_request.h"
#include "machines/audit_request.h"
#include "machines/caches.h"

#include <QObject>

#include <future>
#include <memory>
#include <optional>

namespace zendrix {

class FileList;
struct FolderContents;
class MachineVerdicts;
class WorkQueue;

// Says of every row of the ROM file list whose file runs a machine whether it will play: once
// the emulator is picked through an adapter (launch/adapter_route.h) and a folder is shown, the
// rows' verdicts come from the cache (machines/caches.h) and, for the files that are new or
// changed, from one audit request (machines/audit_request.h): first the machines of the rows on
// screen, at most `firstBatchLimit`, then the others. A folder shown again, or shown afresh
// after a change, keeps what is known of its unchanged files and audits only the rest, without
// stopping an audit under way. A new folder or a new pick stops the audit, as does the object's
// end. Looking at the files (in parts side by side) and the cache runs on the window's work
// queue, which also builds the verdicts shown; the window's thread only hands over, but for
// waitUntilKept(), a bounded wait at the window's end.
class RomAudit : public QObject
{
    Q_OBJECT

public:
    // The machines of the rows on screen go first, in one call of at most this many.
    static constexpr qsizetype firstBatchLimit = 200;

    // `stamps` looks at the ROM folder's files, on the work queue.
    RomAudit(FileList* romFiles, WorkQueue* work, RequestStarter start, QString cacheFolder,
             QObject* parent, std::chrono::milliseconds answerLimit,
             std::chrono::milliseconds stopGrace, StampSource stamps = readFolderStamps);

    // The emulator picked, or nothing for one that no adapter speaks for.
    void setRoute(const std::optional<AdapterRoute>& route);

    // Whether every verdict of the folder shown is in (none is "Checking").
    bool isDone() const;

    // The verdicts found and not yet kept, an audit under way or not, are written to the cache
    // on the work queue.
    void keep();
    // Waits at most `limit` for the last write keep() posted to end: true when it has, or when
    // the work queue dropped it unwritten. Only for the window's end, which would otherwise end
    // the process under the write.
    bool waitUntilKept(std::chrono::milliseconds limit) const;

signals:
    // The verdicts shown have changed.
    void verdictsChanged();
    // Every verdict of the folder shown is in.
    void done();

private:
    struct Files;
    struct FolderLook;
    // The file list has shown a folder.
    void folderShown();
    void lookAtFolder();
    void showFolderLook(const std::shared_ptr<FolderLook>& found);
    void showVerdicts(const QList<MachineVerdict>& verdicts);
    void save();
    void reset();

    FileList* m_romFiles;
    WorkQueue* m_work;
    AuditRequest* m_request;
    QString m_cacheFolder;
    StampSource m_stamps;
    std::optional<AdapterRoute> m_route;
    // The folder whose verdicts are shown or looked for, and its emulator's key.
    QString m_folder;
    QByteArray m_key;
    // What the last look found of its files, and the verdicts told of them since the cache was
    // read, by file name; the names told since the last look was asked for.
    std::shared_ptr<const Files> m_files;
    CachedVerdicts m_told;
    QList<QByteArray> m_toldSince;
    std::shared_ptr<MachineVerdicts> m_verdicts;
    quint64 m_look = 0;
    bool m_unsaved = false;
    // Ready once the last write posted has ended, or has been dropped.
    std::shared_future<void> m_kept;
};

} // namespace zendrix
