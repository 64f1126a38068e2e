// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The cache: what the audit said of each ROM file of a folder, and the machines' titles that an
// emulator lists (at the end of this header), kept between runs so that a folder opened again
// shows its verdicts at once and is audited only where it changed. One file a ROM folder and
// emulator, in the cache folder (PlatformServices::auditCache, by default
// $XDG_CACHE_HOME/zendrix/). It is keyed by the emulator (the real path, size and modification
// time of the adapter asked and of the emulator it is handed) and, for each ROM file, by its
// name, size and modification time: a file that differs in any of these is audited again. It is
// written to a temporary file and renamed over the path, so a reader sees the old or the new,
// never a part, a link at the path is replaced rather than written through, and a write that
// fails (a full disk, a folder that may not be written) leaves the old file; the cache folder is
// made private (0700). It starts with its format's version. A file that is damaged, that
// unpacks to more than it claims or than 64 MB, of another version, of another emulator or
// folder, or unreadable is no cache: it is passed over, and rebuilt once the audit is done. Plain
// functions over plain values; the ones that ask the file system are called off the window's
// thread.

#include "machines/adapter_request.h"
#include "machines/machine_titles.h"
#include "process/file_descriptor.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace zendrix {

// What tells a file's contents from another's without reading them.
struct FileStamp
{
    qint64 size = -1;
    // Nanoseconds since the epoch.
    qint64 modified = 0;
    bool operator==(const FileStamp&) const = default;
};

struct CachedVerdict
{
    FileStamp stamp;
    // The whole verdict as the audit wrote it.
    QString verdict;
    bool operator==(const CachedVerdict&) const = default;
};

// The ROM files' verdicts by file name (bytes).
using CachedVerdicts = QHash<QByteArray, CachedVerdict>;

// The cache's bytes: its version, the emulator's key and the ROM folder, then the files.
QByteArray formatAuditCache(const QByteArray& emulatorKey, const QString& romFolder,
                            const CachedVerdicts& verdicts);
// The files of a cache of this format's version, emulator key and ROM folder; nothing for
// anything else (damaged, foreign, another version).
std::optional<CachedVerdicts>
parseAuditCache(const QByteArray& bytes, const QByteArray& emulatorKey, const QString& romFolder);

// The key of the emulator that the route asks: empty when it cannot be told (a file gone).
QByteArray emulatorKey(const AdapterRoute& route);
// The file's stamp; nothing when it cannot be looked at.
std::optional<FileStamp> stampOf(const QString& path);

// The stamps of the files of one folder, by their names' bytes: the folder is opened once.
class FolderStamps
{
public:
    explicit FolderStamps(const QString& folder);

    // Nothing when the file cannot be looked at.
    std::optional<FileStamp> of(const QByteArray& name) const;

private:
    process::FileDescriptor m_folder;
};

// The cache file of this emulator and ROM folder in `cacheFolder`.
QString auditCacheFile(const QString& cacheFolder, const QByteArray& emulatorKey,
                       const QString& romFolder);
// The verdicts kept there; empty when there is no cache of theirs.
CachedVerdicts readAuditCache(const QString& cacheFolder, const QByteArray& emulatorKey,
                              const QString& romFolder);
// Keeps the verdicts there (making the folder), through a temporary file renamed over the
// cache; false when it could not.
bool writeAuditCache(const QString& cacheFolder, const QByteArray& emulatorKey,
                     const QString& romFolder, const CachedVerdicts& verdicts);

// The machines' titles that an emulator lists (machines/titles_request.h), kept in the same folder
// so that a pick of an emulator whose titles are known shows them without asking it: one file an
// emulator route (its adapter and emulator as picked, so that an emulator changed in place
// replaces its file), keyed inside by the emulator's key; written and passed over as the
// verdicts are. It holds the store's own lines (MachineTitles::listing()), compressed.
QByteArray formatTitlesCache(const QByteArray& emulatorKey, const MachineTitles& titles);
// The titles of a cache of this format's version and emulator key, at least one; nothing for
// anything else (damaged, foreign, another version, empty).
std::optional<MachineTitles> parseTitlesCache(const QByteArray& bytes,
                                              const QByteArray& emulatorKey);
// The titles cache file of this route in `cacheFolder`.
QString titlesCacheFile(const QString& cacheFolder, const AdapterRoute& route);
// The titles kept there for this key; null when there is no cache of theirs.
std::shared_ptr<const MachineTitles> readTitlesCache(const QString& cacheFolder,
                                                     const AdapterRoute& route,
                                                     const QByteArray& emulatorKey);
// Keeps the titles there, as writeAuditCache() keeps verdicts; false when it could not.
bool writeTitlesCache(const QString& cacheFolder, const AdapterRoute& route,
                      const QByteArray& emulatorKey, const MachineTitles& titles);

// Where the cache is kept by default: $XDG_CACHE_HOME/zendrix, or ~/.cache/zendrix.
QString defaultAuditCacheFolder();

} // namespace zendrix
