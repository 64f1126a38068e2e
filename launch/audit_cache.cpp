// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/audit_cache.h"

#include "handoff/mame_handoff.h"
#include "names/name_codec.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <initializer_list>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

// The first lines; a cache of another version is no cache.
constexpr QByteArrayView header = "zendrix audit cache 1\n";
// 2: the lines may tell the snapshot folder, which a cache of 1 never knew.
constexpr QByteArrayView titlesHeader = "zendrix titles cache 2\n";
// No folder of ROM files makes a cache near this, compressed: a larger file is none.
constexpr qint64 largestCache = qint64(256) << 20;

// Writes the field's length in decimal, a colon and the bytes as they are, so that a field may
// hold a colon, a NUL or a newline: "a:b" becomes "3:a:b".
void appendField(QByteArray& bytes, QByteArrayView field)
{
    bytes += QByteArray::number(field.size());
    bytes += ':';
    bytes += field;
}

// A field written by appendField() at `at`, which moves past it; nothing when there is none.
std::optional<QByteArrayView> takeField(QByteArrayView bytes, qsizetype& at)
{
    const qsizetype colon = bytes.indexOf(':', at);
    // At most 12 digits are taken for a length, and an empty one is refused. `at` stays where it
    // was on each failure.
    if (colon < 0 || colon == at || colon - at > 12)
        return std::nullopt;
    bool number = false;
    const qlonglong length = bytes.sliced(at, colon - at).toLongLong(&number);
    // The length must fit in what follows the colon, which keeps the slice below within the bytes.
    // For "3:a:b" read from 0, the colon is at 1, three bytes are left, and `at` becomes 5.
    if (!number || length < 0 || length > bytes.size() - colon - 1)
        return std::nullopt;
    at = colon + 1 + qsizetype(length);
    return bytes.sliced(colon + 1, qsizetype(length));
}

// Reads the decimal number that runs from `at` to the next `end`, and moves `at` past that `end`:
// "12 34 x" read from 0 up to a space gives 12 and leaves `at` at 3. With no `end`, no digits or
// other text before it, gives nothing and leaves `at` alone.
std::optional<qint64> takeNumber(QByteArrayView bytes, qsizetype& at, char end)
{
    const qsizetype stop = bytes.indexOf(end, at);
    if (stop < 0 || stop == at)
        return std::nullopt;
    bool number = false;
    const qlonglong value = bytes.sliced(at, stop - at).toLongLong(&number);
    if (!number)
        return std::nullopt;
    at = stop + 1;
    return value;
}

// Names a program by its resolved path, size and modification time, with a NUL between them, which
// no path can hold. Links to one file give one key, and a program replaced by an update gives
// another, so that what was cached for the old one no longer matches. Empty when the path does not
// resolve or the file cannot be read for its stamp.
QByteArray stampKey(const QString& path)
{
    const QByteArray bytes = encodeName(path);
    char* const real = ::realpath(bytes.constData(), nullptr);
    if (real == nullptr)
        return {};
    // realpath() allocated the text, so it is copied and then freed before any return below.
    QByteArray key(real);
    std::free(real);
    const std::optional<FileStamp> stamp = stampOf(decodeName(key));
    if (!stamp)
        return {};
    return key + '\0' + QByteArray::number(stamp->size) + '\0' +
           QByteArray::number(stamp->modified);
}

// The bytes of a cache file; nothing when it cannot be read or is too large to be one.
std::optional<QByteArray> readCacheFile(const QString& path)
{
    QFile file(path);
    // The size is tested before reading, so that an oversized file is never loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestCache)
        return std::nullopt;
    return file.readAll();
}

// Writes a cache file whole, making its folder: a temporary file beside it, renamed over it.
bool writeCacheFile(const QString& cacheFolder, const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(cacheFolder))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result of write() needs no test here: QSaveFile remembers a failed write, and commit()
    // then returns false and leaves the earlier file in place.
    file.write(bytes);
    return file.commit();
}

// The file of `cacheFolder` named `prefix` and the hash of `parts`.
QString hashedCacheFile(const QString& cacheFolder, QStringView prefix,
                        std::initializer_list<QByteArrayView> parts)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool first = true;
    for (const QByteArrayView part : parts) {
        // A NUL goes between the parts, not before the first, so that "ab" and "c" do not hash as
        // "a" and "bc" do.
        if (!std::exchange(first, false))
            hash.addData(QByteArrayView("\0", 1));
        hash.addData(part);
    }
    // 32 hex digits keep half of the SHA-256. The name alone proves nothing: the readers still
    // compare the key stored inside the file.
    return QDir(cacheFolder)
        .filePath(prefix.toString() + QString::fromLatin1(hash.result().toHex().left(32)));
}

} // namespace

// The key and the folder stand uncompressed before the verdicts, so that parseAuditCache() can
// refuse a cache of another emulator or folder before it unpacks anything.
QByteArray formatAuditCache(const QByteArray& emulatorKey, const QString& romFolder,
                            const CachedVerdicts& verdicts)
{
    // A file's name, its stamp and its verdict; a name holds no NUL, a verdict no newline.
    QByteArray files = QByteArray::number(verdicts.size()) + '\n';
    for (auto entry = verdicts.cbegin(); entry != verdicts.cend(); ++entry) {
        // One entry reads "galaga.zip", a NUL, then "1200 5000 Ready" and a newline. The verdict
        // comes last because it may hold spaces itself: the reader takes two numbers up to a space
        // each and the rest of the line as the verdict.
        files += entry.key();
        files += '\0';
        files += QByteArray::number(entry->stamp.size);
        files += ' ';
        files += QByteArray::number(entry->stamp.modified);
        files += ' ';
        files += entry->verdict.toUtf8();
        files += '\n';
    }
    QByteArray bytes(header.toByteArray());
    appendField(bytes, emulatorKey);
    appendField(bytes, encodeName(romFolder));
    bytes += qCompress(files, 9);
    return bytes;
}

// All or nothing: a wrong header, key or folder, or a single malformed entry, gives nothing rather
// than the entries read so far.
std::optional<CachedVerdicts>
parseAuditCache(const QByteArray& bytes, const QByteArray& emulatorKey, const QString& romFolder)
{
    if (!bytes.startsWith(header))
        return std::nullopt;
    qsizetype at = header.size();
    const std::optional<QByteArrayView> key = takeField(bytes, at);
    const std::optional<QByteArrayView> folder = takeField(bytes, at);
    if (!key || !folder || *key != emulatorKey || *folder != encodeName(romFolder))
        return std::nullopt;
    // Their count first, so that a cut or damaged file is told from one of no files.
    const QByteArray files = qUncompress(bytes.sliced(at));
    qsizetype from = 0;
    // qUncompress() gives an empty array for data it cannot unpack, and that ends here, as it
    // holds no count.
    const std::optional<qint64> count = takeNumber(files, from, '\n');
    if (!count)
        return std::nullopt;
    CachedVerdicts verdicts;
    while (from < files.size()) {
        const qsizetype nameEnd = files.indexOf('\0', from);
        // Catches both a missing NUL (-1) and an empty name, where the NUL stands at `from`
        // itself.
        if (nameEnd <= from)
            return std::nullopt;
        QByteArray name = files.sliced(from, nameEnd - from);
        qsizetype field = nameEnd + 1;
        const std::optional<qint64> size = takeNumber(files, field, ' ');
        // When the size is missing, `modified` is made empty too, so the one test of it below
        // covers both numbers.
        const std::optional<qint64> modified = size ? takeNumber(files, field, ' ') : size;
        const qsizetype lineEnd = files.indexOf('\n', field);
        if (!modified || lineEnd < 0)
            return std::nullopt;
        verdicts.insert(std::move(name), {{*size, *modified},
                                          QString::fromUtf8(files.sliced(field, lineEnd - field))});
        from = lineEnd + 1;
    }
    // Entries lost at a line's end leave every remaining line well formed; only the count shows
    // the loss.
    if (verdicts.size() != *count)
        return std::nullopt;
    return verdicts;
}

// The key of what gives the answers: the adapter, followed by the emulator when the route names
// one, so that a change to either makes a new key. Empty when either cannot be stamped, which the
// functions below take as "do not cache".
QByteArray emulatorKey(const AdapterRoute& route)
{
    QByteArray key = stampKey(route.adapter);
    if (key.isEmpty())
        return {};
    if (!route.emulator.isEmpty()) {
        const QByteArray emulator = stampKey(route.emulator);
        if (emulator.isEmpty())
            return {};
        key += '\0' + emulator;
    }
    return key;
}

namespace {

// The time is in nanoseconds, so that two writes within one second can still be told apart: 2
// seconds and 5 nanoseconds give 2000000005.
FileStamp stampFrom(const struct stat& status)
{
    return FileStamp{qint64(status.st_size),
                     qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

} // namespace

// stat() follows links, so the stamp is that of the file a link leads to.
std::optional<FileStamp> stampOf(const QString& path)
{
    struct stat status = {};
    if (::stat(encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return stampFrom(status);
}

// Opens the folder once and keeps its descriptor, so that of() looks up each name relative to it
// without walking the folder's path again. A folder that cannot be opened leaves -1, and of() then
// gives nothing for each name.
FolderStamps::FolderStamps(const QString& folder)
    : m_folder(::open(encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{}

FolderStamps::~FolderStamps()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

std::optional<FileStamp> FolderStamps::of(const QByteArray& name) const
{
    struct stat status = {};
    // The flags of 0 follow links as stat() does, so this stamp equals the one stampOf() gives for
    // the same file.
    if (m_folder < 0 || ::fstatat(m_folder, name.constData(), &status, 0) != 0)
        return std::nullopt;
    return stampFrom(status);
}

// The emulator's key is part of the file's name, so a changed emulator or adapter gets a file of
// its own and the verdicts of the earlier one stay beside it.
QString auditCacheFile(const QString& cacheFolder, const QByteArray& emulatorKey,
                       const QString& romFolder)
{
    return hashedCacheFile(cacheFolder, u"verdicts-", {emulatorKey, encodeName(romFolder)});
}

// A cache that is missing, unreadable or of another key gives an empty set, the same as one that
// holds no verdicts: the caller has nothing to reuse in either case.
CachedVerdicts readAuditCache(const QString& cacheFolder, const QByteArray& emulatorKey,
                              const QString& romFolder)
{
    if (cacheFolder.isEmpty() || emulatorKey.isEmpty())
        return {};
    const std::optional<QByteArray> bytes =
        readCacheFile(auditCacheFile(cacheFolder, emulatorKey, romFolder));
    if (!bytes)
        return {};
    return parseAuditCache(*bytes, emulatorKey, romFolder).value_or(CachedVerdicts());
}

bool writeAuditCache(const QString& cacheFolder, const QByteArray& emulatorKey,
                     const QString& romFolder, const CachedVerdicts& verdicts)
{
    if (cacheFolder.isEmpty() || emulatorKey.isEmpty())
        return false;
    return writeCacheFile(cacheFolder, auditCacheFile(cacheFolder, emulatorKey, romFolder),
                          formatAuditCache(emulatorKey, romFolder, verdicts));
}

// Header, key field, count and newline, then the listing as qCompress() packs it.
// parseTitlesCache() reads them in this order.
QByteArray formatTitlesCache(const QByteArray& emulatorKey, const MachineTitles& titles)
{
    // Their count first, so that a cut or damaged file is told from a shorter list.
    QByteArray bytes(titlesHeader.toByteArray());
    appendField(bytes, emulatorKey);
    bytes += QByteArray::number(titles.size());
    bytes += '\n';
    const QByteArrayView listing = titles.listing();
    bytes += qCompress(reinterpret_cast<const uchar*>(listing.data()), listing.size(), 9);
    return bytes;
}

std::optional<MachineTitles> parseTitlesCache(const QByteArray& bytes,
                                              const QByteArray& emulatorKey)
{
    if (!bytes.startsWith(titlesHeader))
        return std::nullopt;
    qsizetype at = titlesHeader.size();
    const std::optional<QByteArrayView> key = takeField(bytes, at);
    if (!key || *key != emulatorKey)
        return std::nullopt;
    const std::optional<qint64> count = takeNumber(bytes, at, '\n');
    // qCompress() puts the length of what it compressed first, big-endian: a list no adapter
    // would answer is not unpacked.
    if (!count || *count <= 0 || bytes.size() - at < 4)
        return std::nullopt;
    // Each byte is made unsigned before it is widened, or one of 0x80 and above would spread its
    // sign over the higher bits. The bytes 0, 1, 0, 0 give 65536.
    const auto length = (quint32(quint8(bytes[at])) << 24) |
                        (quint32(quint8(bytes[at + 1])) << 16) |
                        (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
    if (length > handoff::titlesAnswerLimit)
        return std::nullopt;
    const QByteArray listing = qUncompress(bytes.sliced(at));
    MachineTitles titles = MachineTitles::fromListing(listing);
    // Both must agree: the number of machines with the stored count, and the size of the listing
    // the titles hold with that of the unpacked one.
    if (titles.size() != *count || listing.size() != titles.listing().size())
        return std::nullopt;
    return titles;
}

// Unlike auditCacheFile(), this names the file by the route's paths alone. An updated emulator
// finds the old file, parseTitlesCache() refuses it for its key, and the next write replaces it.
QString titlesCacheFile(const QString& cacheFolder, const AdapterRoute& route)
{
    return hashedCacheFile(cacheFolder, u"titles-",
                           {encodeName(route.adapter), encodeName(route.emulator)});
}

std::shared_ptr<const MachineTitles> readTitlesCache(const QString& cacheFolder,
                                                     const AdapterRoute& route,
                                                     const QByteArray& emulatorKey)
{
    if (cacheFolder.isEmpty() || emulatorKey.isEmpty())
        return nullptr;
    const std::optional<QByteArray> bytes = readCacheFile(titlesCacheFile(cacheFolder, route));
    if (!bytes)
        return nullptr;
    std::optional<MachineTitles> titles = parseTitlesCache(*bytes, emulatorKey);
    if (!titles)
        return nullptr;
    return std::make_shared<const MachineTitles>(std::move(*titles));
}

bool writeTitlesCache(const QString& cacheFolder, const AdapterRoute& route,
                      const QByteArray& emulatorKey, const MachineTitles& titles)
{
    // An empty list is not stored, so a failed answer cannot replace titles cached earlier.
    if (cacheFolder.isEmpty() || emulatorKey.isEmpty() || titles.isEmpty())
        return false;
    return writeCacheFile(cacheFolder, titlesCacheFile(cacheFolder, route),
                          formatTitlesCache(emulatorKey, titles));
}

QString defaultAuditCacheFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // The empty base is passed on as an empty folder, which the readers and writers above take as
    // no cache; QDir would read an empty path as the current folder.
    return base.isEmpty() ? QString() : QDir(base).filePath(u"zendrix"_s);
}

} // namespace zendrix
