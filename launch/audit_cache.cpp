// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/audit_cache.h"

#include "names/name_codec.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

// The first line; a cache of another version is no cache.
constexpr QByteArrayView header = "zendrix audit cache 1\n";
// No folder of ROM files makes a cache near this, compressed: a larger file is none.
constexpr qint64 largestCache = qint64(256) << 20;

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

} // namespace

QByteArray formatAuditCache(const QByteArray& emulatorKey, const QString& romFolder,
                            const CachedVerdicts& verdicts)
{
    // A file's name, its stamp and its verdict; a name holds no NUL, a verdict no newline.
    QByteArray files = QByteArray::number(verdicts.size()) + '\n';
    for (auto entry = verdicts.cbegin(); entry != verdicts.cend(); ++entry) {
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
    const std::optional<qint64> count = takeNumber(files, from, '\n');
    if (!count)
        return std::nullopt;
    CachedVerdicts verdicts;
    while (from < files.size()) {
        const qsizetype nameEnd = files.indexOf('\0', from);
        if (nameEnd <= from)
            return std::nullopt;
        QByteArray name = files.sliced(from, nameEnd - from);
        qsizetype field = nameEnd + 1;
        const std::optional<qint64> size = takeNumber(files, field, ' ');
        const std::optional<qint64> modified = size ? takeNumber(files, field, ' ') : size;
        const qsizetype lineEnd = files.indexOf('\n', field);
        if (!modified || lineEnd < 0)
            return std::nullopt;
        verdicts.insert(std::move(name), {{*size, *modified},
                                          QString::fromUtf8(files.sliced(field, lineEnd - field))});
        from = lineEnd + 1;
    }
    if (verdicts.size() != *count)
        return std::nullopt;
    return verdicts;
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

FolderStamps::~FolderStamps()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

std::optional<FileStamp> FolderStamps::of(const QByteArray& name) const
{
    struct stat status = {};
    if (m_folder < 0 || ::fstatat(m_folder, name.constData(), &status, 0) != 0)
        return std::nullopt;
    return stampFrom(status);
}

QString auditCacheFile(const QString& cacheFolder, const QByteArray& emulatorKey,
                       const QString& romFolder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(emulatorKey);
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(encodeName(romFolder));
    return QDir(cacheFolder)
        .filePath(u"verdicts-"_s + QString::fromLatin1(hash.result().toHex().left(32)));
}

CachedVerdicts readAuditCache(const QString& cacheFolder, const QByteArray& emulatorKey,
                              const QString& romFolder)
{
    if (cacheFolder.isEmpty() || emulatorKey.isEmpty())
        return {};
    QFile file(auditCacheFile(cacheFolder, emulatorKey, romFolder));
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestCache)
        return {};
    return parseAuditCache(file.readAll(), emulatorKey, romFolder).value_or(CachedVerdicts());
}

bool writeAuditCache(const QString& cacheFolder, const QByteArray& emulatorKey,
                     const QString& romFolder, const CachedVerdicts& verdicts)
{
    if (cacheFolder.isEmpty() || emulatorKey.isEmpty() || !QDir().mkpath(cacheFolder))
        return false;
    // A temporary file beside it, renamed over it once whole.
    QSaveFile file(auditCacheFile(cacheFolder, emulatorKey, romFolder));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(formatAuditCache(emulatorKey, romFolder, verdicts));
    return file.commit();
}

QString defaultAuditCacheFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(u"zendrix"_s);
}

} // namespace zendrix
