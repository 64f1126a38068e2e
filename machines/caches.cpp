// SPDX-License-Identifier: GPL-3.0-or-later
#include "machines/caches.h"

#include "handoff/mame_handoff.h"
#include "names/name_codec.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

// The first lines; a cache of another version is no cache. Head and body are one hand-written
// text format: QDataStream's records measured 13-16% larger and 1.5-4 times slower to read
// (bench/cache_framing_bench), and its head alone over this body the same size and speed.
// 2: each verdict's text once, the files in the ROM list's order.
constexpr QByteArrayView header = "zendrix audit cache 2\n";
// 2: the lines may tell the snapshot folder, which a cache of 1 never knew.
constexpr QByteArrayView titlesHeader = "zendrix titles cache 2\n";
// No folder of ROM files or emulator's list makes a cache near this, compressed or not: a
// larger file, or one that claims or inflates to more, is damaged and no cache.
constexpr qint64 largestCache = qint64(64) << 20;
// Far more files than a ROM folder holds (today's emulator knows 45,000 machines): a cache that
// counts more is damaged, and its files are not held.
constexpr qint64 largestFolder = 1'000'000;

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
    if (colon < 0 || colon == at || colon - at > 12)
        return std::nullopt;
    bool number = false;
    const qlonglong length = bytes.sliced(at, colon - at).toLongLong(&number);
    if (!number || length < 0 || length > bytes.size() - colon - 1)
        return std::nullopt;
    at = colon + 1 + qsizetype(length);
    return bytes.sliced(colon + 1, qsizetype(length));
}

// A decimal number ended by `end` at `at`, which moves past it; nothing when there is none.
// std::from_chars() rather than toLongLong(), which would copy: three of these a file an open.
std::optional<qint64> readNumber(QByteArrayView bytes, qsizetype& at, char end)
{
    const char* const first = bytes.data() + at;
    const char* const last = bytes.data() + bytes.size();
    qint64 value = 0;
    const auto [stop, error] = std::from_chars(first, last, value);
    if (error != std::errc() || stop == first || stop == last || *stop != end)
        return std::nullopt;
    at = qsizetype(stop - bytes.data()) + 1;
    return value;
}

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

// The bytes that qCompress() packed: their length, 4 bytes big-endian, then a zlib stream. By
// hand because qUncompress() trusts the length and inflates past it: here nothing longer than
// the length, nor than largestCache, is ever held, and a stream that holds more is damaged.
std::optional<QByteArray> inflateBounded(QByteArrayView packed)
{
    if (packed.size() < 4)
        return std::nullopt;
    const auto length = (quint32(quint8(packed[0])) << 24) | (quint32(quint8(packed[1])) << 16) |
                        (quint32(quint8(packed[2])) << 8) | quint32(quint8(packed[3]));
    if (length > largestCache)
        return std::nullopt;
    // qCompress() writes the length alone for nothing.
    if (length == 0)
        return packed.size() == 4 ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
    QByteArray inflated(qsizetype(length), Qt::Uninitialized);
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data() + 4));
    stream.avail_in = uInt(packed.size() - 4);
    stream.next_out = reinterpret_cast<Bytef*>(inflated.data());
    stream.avail_out = uInt(length);
    const int result = inflate(&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && stream.avail_out == 0 && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole)
        return std::nullopt;
    return inflated;
}

QByteArray stampKey(const QString& path)
{
    const QByteArray bytes = encodeName(path);
    char* const real = ::realpath(bytes.constData(), nullptr);
    if (real == nullptr)
        return {};
    QByteArray key(real);
    std::free(real);
    const std::optional<FileStamp> stamp = stampOf(decodeName(key));
    if (!stamp)
        return {};
    return key + '\0' + QByteArray::number(stamp->size) + '\0' +
           QByteArray::number(stamp->modified);
}

// The bytes of a cache file; nothing when it cannot be read or is too large to be one. Read up
// to the limit and one byte more, so that a file that grows as it is read is no larger.
std::optional<QByteArray> readCacheFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestCache)
        return std::nullopt;
    QByteArray bytes = file.read(largestCache + 1);
    if (bytes.size() > largestCache)
        return std::nullopt;
    return bytes;
}

// Makes the cache folder and those above it that are missing, each private to its owner (0700);
// a cache folder already there is made private too, since the cache tells what a person keeps.
bool makePrivateFolder(const QString& folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    qsizetype at = 0;
    while (at >= 0) {
        at = path.indexOf(u'/', at + 1);
        const QByteArray part = encodeName(at < 0 ? path : path.first(at));
        if (::mkdir(part.constData(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
    }
    struct stat status = {};
    const QByteArray bytes = encodeName(path);
    if (::stat(bytes.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    // Only the others' bits are taken away: a folder its owner made read-only stays so.
    const mode_t mode = status.st_mode & 07777;
    return (mode & ~mode_t(S_IRWXU)) == 0 || ::chmod(bytes.constData(), mode & S_IRWXU) == 0;
}

// Writes a cache file whole, making its folder: a temporary file beside it, written, flushed
// to the disk and closed, each checked, then renamed over the path, which replaces a link there
// rather than the file it points to; on any failure the old file stays as it was. By hand
// because QSaveFile writes through a link at the path.
bool writeCacheFile(const QString& cacheFolder, const QString& path, const QByteArray& bytes)
{
    if (!makePrivateFolder(cacheFolder))
        return false;
    const QByteArray target = encodeName(path);
    QByteArray temporary = target + ".XXXXXX";
    const int file = ::mkstemp(temporary.data());
    if (file < 0)
        return false;
    bool written = ::fchmod(file, S_IRUSR | S_IWUSR) == 0;
    for (qsizetype at = 0; written && at < bytes.size();) {
        const ssize_t count = ::write(file, bytes.constData() + at, std::size_t(bytes.size() - at));
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        at += written ? qsizetype(count) : 0;
    }
    written = written && ::fsync(file) == 0;
    written = ::close(file) == 0 && written;
    if (!written || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

// The file of `cacheFolder` named `prefix` and the hash of `parts`.
QString hashedCacheFile(const QString& cacheFolder, QStringView prefix,
                        std::initializer_list<QByteArrayView> parts)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool first = true;
    for (const QByteArrayView part : parts) {
        if (!std::exchange(first, false))
            hash.addData(QByteArrayView("\0", 1));
        hash.addData(part);
    }
    return QDir(cacheFolder)
        .filePath(prefix.toString() + QString::fromLatin1(hash.result().toHex().left(32)));
}

} // namespace

QByteArray formatAuditCache(const QByteArray& emulatorKey, const QString& romFolder,
                            const QList<CachedFile>& files)
{
    // Their count, then each verdict's text once, each on a line (a verdict holds no newline);
    // then each file: its name (which holds no NUL), its stamp and its verdict's place.
    QHash<QString, qsizetype> placeOf;
    QByteArray texts;
    QByteArray lines;
    for (const CachedFile& file : files) {
        auto place = placeOf.constFind(file.kept.verdict);
        if (place == placeOf.cend()) {
            place = placeOf.insert(file.kept.verdict, placeOf.size());
            texts += file.kept.verdict.toUtf8();
            texts += '\n';
        }
        lines += file.name;
        lines += '\0';
        lines += QByteArray::number(file.kept.stamp.size);
        lines += ' ';
        lines += QByteArray::number(file.kept.stamp.modified);
        lines += ' ';
        lines += QByteArray::number(*place);
        lines += '\n';
    }
    const QByteArray unpacked = QByteArray::number(files.size()) + '\n' +
                                QByteArray::number(placeOf.size()) + '\n' + texts + lines;
    QByteArray bytes(header.toByteArray());
    appendField(bytes, emulatorKey);
    appendField(bytes, encodeName(romFolder));
    bytes += qCompress(unpacked, 9);
    return bytes;
}

QByteArray formatAuditCache(const QByteArray& emulatorKey, const QString& romFolder,
                            const CachedVerdicts& verdicts)
{
    QList<CachedFile> files;
    files.reserve(verdicts.size());
    for (auto entry = verdicts.cbegin(); entry != verdicts.cend(); ++entry)
        files.append({entry.key(), *entry});
    std::sort(files.begin(), files.end(),
              [](const CachedFile& one, const CachedFile& other) { return one.name < other.name; });
    return formatAuditCache(emulatorKey, romFolder, files);
}

std::optional<KeptVerdicts>
parseKeptVerdicts(const QByteArray& bytes, const QByteArray& emulatorKey, const QString& romFolder)
{
    if (!bytes.startsWith(header))
        return std::nullopt;
    qsizetype at = header.size();
    const std::optional<QByteArrayView> key = takeField(bytes, at);
    const std::optional<QByteArrayView> folder = takeField(bytes, at);
    if (!key || !folder || *key != emulatorKey || *folder != encodeName(romFolder))
        return std::nullopt;
    KeptVerdicts kept;
    std::optional<QByteArray> inflated = inflateBounded(QByteArrayView(bytes).sliced(at));
    if (!inflated)
        return std::nullopt;
    kept.m_bytes = std::move(*inflated);
    const QByteArrayView files(kept.m_bytes);
    qsizetype from = 0;
    // Their counts first, so that a cut or damaged file is told from one of no files, and a file
    // of more files than any folder holds is never held whole.
    const std::optional<qint64> count = readNumber(files, from, '\n');
    const std::optional<qint64> texts = count ? readNumber(files, from, '\n') : count;
    if (!texts || *count < 0 || *count > largestFolder || *texts < 0 || *texts > *count)
        return std::nullopt;
    kept.m_verdicts.reserve(qsizetype(*texts));
    while (kept.m_verdicts.size() < *texts) {
        const qsizetype end = files.indexOf('\n', from);
        if (end < 0)
            return std::nullopt;
        kept.m_verdicts.append(QString::fromUtf8(files.sliced(from, end - from)));
        from = end + 1;
    }
    // The shortest line a file can have: a one-byte name, its NUL and "0 0 0\n".
    kept.m_files.reserve(std::size_t(std::min<qint64>(*count, (files.size() - from) / 8)));
    while (from < files.size()) {
        const auto* const name = static_cast<const char*>(
            std::memchr(files.data() + from, '\0', std::size_t(files.size() - from)));
        const qsizetype nameEnd = name == nullptr ? -1 : qsizetype(name - files.data());
        if (nameEnd <= from || kept.size() >= *count)
            return std::nullopt;
        qsizetype field = nameEnd + 1;
        const std::optional<qint64> size = readNumber(files, field, ' ');
        const std::optional<qint64> modified = size ? readNumber(files, field, ' ') : size;
        const std::optional<qint64> verdict = modified ? readNumber(files, field, '\n') : modified;
        if (!verdict || *verdict < 0 || *verdict >= *texts)
            return std::nullopt;
        kept.m_files.push_back(
            {files.sliced(from, nameEnd - from), {*size, *modified}, qsizetype(*verdict)});
        from = field;
    }
    if (kept.size() != *count)
        return std::nullopt;
    return kept;
}

std::optional<CachedVerdicts>
parseAuditCache(const QByteArray& bytes, const QByteArray& emulatorKey, const QString& romFolder)
{
    const std::optional<KeptVerdicts> kept = parseKeptVerdicts(bytes, emulatorKey, romFolder);
    if (!kept)
        return std::nullopt;
    return kept->byName();
}

CachedVerdicts KeptVerdicts::byName() const
{
    CachedVerdicts verdicts;
    verdicts.reserve(size());
    for (const File& file : m_files)
        verdicts.insert(file.name.toByteArray(), {file.stamp, verdictOf(file)});
    return verdicts;
}

qsizetype KeptFileFinder::find(QByteArrayView name)
{
    if (m_next < m_kept.size() && m_kept.file(m_next).name == name)
        return m_next++;
    if (m_byName.isEmpty()) {
        m_byName.reserve(m_kept.size());
        for (qsizetype index = m_kept.size() - 1; index >= 0; --index)
            m_byName.insert(m_kept.file(index).name, index);
    }
    const auto found = m_byName.constFind(name);
    if (found == m_byName.cend())
        return -1;
    m_next = *found + 1;
    return *found;
}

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

FileStamp stampFrom(const struct stat& status)
{
    return FileStamp{qint64(status.st_size),
                     qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

} // namespace

std::optional<FileStamp> stampOf(const QString& path)
{
    struct stat status = {};
    if (::stat(encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return stampFrom(status);
}

FolderStamps::FolderStamps(const QString& folder)
    : m_folder(::open(encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{}

std::optional<FileStamp> FolderStamps::of(QByteArrayView name) const
{
    // A name of the folder's list is no longer than a file's name may be (NAME_MAX).
    std::array<char, 256> terminated;
    if (m_folder.get() < 0 || name.isEmpty() || name.size() >= qsizetype(terminated.size()) ||
        name.contains('\0'))
        return std::nullopt;
    std::memcpy(terminated.data(), name.data(), std::size_t(name.size()));
    terminated[std::size_t(name.size())] = '\0';
    struct stat status = {};
    if (::fstatat(m_folder.get(), terminated.data(), &status, 0) != 0)
        return std::nullopt;
    return stampFrom(status);
}

StampReading readFolderStamps(const QString& folder)
{
    auto place = std::make_shared<const FolderStamps>(folder);
    return [place](QByteArrayView name) {
        return place->of(name);
    };
}

QString auditCacheFile(const QString& cacheFolder, const QByteArray& emulatorKey,
                       const QString& romFolder)
{
    return hashedCacheFile(cacheFolder, u"verdicts-", {emulatorKey, encodeName(romFolder)});
}

KeptVerdicts readKeptVerdicts(const QString& cacheFolder, const QByteArray& emulatorKey,
                              const QString& romFolder)
{
    if (cacheFolder.isEmpty() || emulatorKey.isEmpty())
        return {};
    const std::optional<QByteArray> bytes =
        readCacheFile(auditCacheFile(cacheFolder, emulatorKey, romFolder));
    if (!bytes)
        return {};
    return parseKeptVerdicts(*bytes, emulatorKey, romFolder).value_or(KeptVerdicts());
}

CachedVerdicts readAuditCache(const QString& cacheFolder, const QByteArray& emulatorKey,
                              const QString& romFolder)
{
    return readKeptVerdicts(cacheFolder, emulatorKey, romFolder).byName();
}

bool writeAuditCache(const QString& cacheFolder, const QByteArray& emulatorKey,
                     const QString& romFolder, const QList<CachedFile>& files)
{
    if (cacheFolder.isEmpty() || emulatorKey.isEmpty())
        return false;
    return writeCacheFile(cacheFolder, auditCacheFile(cacheFolder, emulatorKey, romFolder),
                          formatAuditCache(emulatorKey, romFolder, files));
}

bool writeAuditCache(const QString& cacheFolder, const QByteArray& emulatorKey,
                     const QString& romFolder, const CachedVerdicts& verdicts)
{
    if (cacheFolder.isEmpty() || emulatorKey.isEmpty())
        return false;
    return writeCacheFile(cacheFolder, auditCacheFile(cacheFolder, emulatorKey, romFolder),
                          formatAuditCache(emulatorKey, romFolder, verdicts));
}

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
    if (!count || *count <= 0)
        return std::nullopt;
    // No longer than an adapter's list may be.
    static_assert(largestCache <= qint64(handoff::titlesAnswerLimit));
    const std::optional<QByteArray> listing = inflateBounded(QByteArrayView(bytes).sliced(at));
    if (!listing)
        return std::nullopt;
    MachineTitles titles = MachineTitles::fromListing(*listing);
    if (titles.size() != *count || listing->size() != titles.listing().size())
        return std::nullopt;
    return titles;
}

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
    if (cacheFolder.isEmpty() || emulatorKey.isEmpty() || titles.isEmpty())
        return false;
    return writeCacheFile(cacheFolder, titlesCacheFile(cacheFolder, route),
                          formatTitlesCache(emulatorKey, titles));
}

QString defaultAuditCacheFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(u"zendrix"_s);
}

} // namespace zendrix
