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
// made private (0700). It starts with its format's version, and keeps each verdict's text once
// and the files in the order of the ROM list they were written from, so that an open of a folder
// unchanged matches them in one pass (KeptFileFinder). A file that is damaged, that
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

#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

// One ROM file to keep: its name's bytes, its stamp and its verdict.
struct CachedFile
{
    QByteArray name;
    CachedVerdict kept;
};

// The files of one cache file, in the order they were written (the ROM list's, so that a folder
// read again finds them in one pass): their names are views into the one buffer they were
// unpacked to, each verdict's text is held once.
class KeptVerdicts
{
public:
    struct File
    {
        QByteArrayView name;
        FileStamp stamp;
        // Its verdict in verdicts().
        qsizetype verdict = 0;
    };

    qsizetype size() const { return qsizetype(m_files.size()); }
    const File& file(qsizetype index) const { return m_files[std::size_t(index)]; }
    const QString& verdictOf(const File& file) const { return m_verdicts[file.verdict]; }
    const QList<QString>& verdicts() const { return m_verdicts; }
    // By name, for a caller that looks each up.
    CachedVerdicts byName() const;

private:
    friend std::optional<KeptVerdicts> parseKeptVerdicts(const QByteArray&, const QByteArray&,
                                                         const QString&);
    QByteArray m_bytes;
    std::vector<File> m_files;
    QList<QString> m_verdicts;
};

// Finds the kept files of a folder's names, taken in the ROM list's order: in one pass while the
// names come in the order the files were kept, through a table of their names, made at the first
// name out of that order (a file added or gone), otherwise. Holds on to `kept`.
class KeptFileFinder
{
public:
    explicit KeptFileFinder(const KeptVerdicts& kept) : m_kept(kept) {}
    // The place in `kept` of the file of this name, or -1.
    qsizetype find(QByteArrayView name);

private:
    const KeptVerdicts& m_kept;
    qsizetype m_next = 0;
    QHash<QByteArrayView, qsizetype> m_byName;
};

// The cache's bytes: its version, the emulator's key and the ROM folder, then the files, in the
// order given (the ROM list's), or for a hash in the order of their names' bytes.
QByteArray formatAuditCache(const QByteArray& emulatorKey, const QString& romFolder,
                            const QList<CachedFile>& files);
QByteArray formatAuditCache(const QByteArray& emulatorKey, const QString& romFolder,
                            const CachedVerdicts& verdicts);
// The files of a cache of this format's version, emulator key and ROM folder; nothing for
// anything else (damaged, foreign, another version).
std::optional<KeptVerdicts>
parseKeptVerdicts(const QByteArray& bytes, const QByteArray& emulatorKey, const QString& romFolder);
// The same, by name.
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
    std::optional<FileStamp> of(QByteArrayView name) const;

private:
    process::FileDescriptor m_folder;
};

// How the audit looks at a ROM folder's files: given the folder, it opens it and returns what
// stamps the files named in it, called for each file on the same thread, off the window's. The
// system's own (readFolderStamps(), through FolderStamps) unless a test hands in one it can hold.
using StampReading = std::function<std::optional<FileStamp>(QByteArrayView name)>;
using StampSource = std::function<StampReading(const QString& folder)>;
StampReading readFolderStamps(const QString& folder);

// The cache file of this emulator and ROM folder in `cacheFolder`.
QString auditCacheFile(const QString& cacheFolder, const QByteArray& emulatorKey,
                       const QString& romFolder);
// The verdicts kept there; empty when there is no cache of theirs.
KeptVerdicts readKeptVerdicts(const QString& cacheFolder, const QByteArray& emulatorKey,
                              const QString& romFolder);
// The same, by name.
CachedVerdicts readAuditCache(const QString& cacheFolder, const QByteArray& emulatorKey,
                              const QString& romFolder);
// Keeps the files there (making the folder), through a temporary file renamed over the cache;
// false when it could not.
bool writeAuditCache(const QString& cacheFolder, const QByteArray& emulatorKey,
                     const QString& romFolder, const QList<CachedFile>& files);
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
