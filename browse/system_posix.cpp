// SPDX-License-Identifier: GPL-3.0-or-later
// The platform seam of the browser lists (folder_reading.h, volumes.h) on Linux: reading
// folders, the current folder, the mounted volumes. A port to another system replaces this one
// file.

#include "browse/folder_reading.h"
#include "browse/volumes.h"
#include "names/name_codec.h"
#include "process/file_descriptor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

// What an entry is: its type from the folder itself spares a stat for plain files and folders;
// links, and file systems that do not report types, need one. A link that leads nowhere (broken,
// or a loop) fails the stat and is left out, and so are sockets, devices and pipes.
std::optional<EntryKind> kindOf(int folder, const dirent64& entry)
{
    unsigned char type = entry.d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
        struct stat status;
        if (::fstatat(folder, entry.d_name, &status, 0) != 0)
            return std::nullopt;
        type = S_ISREG(status.st_mode) ? DT_REG : S_ISDIR(status.st_mode) ? DT_DIR : DT_UNKNOWN;
    }
    if (type == DT_REG)
        return EntryKind::File;
    if (type == DT_DIR)
        return EntryKind::Folder;
    return std::nullopt;
}

std::int64_t nanoseconds(const timespec& time)
{
    return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// The change time of the folder open at `descriptor`; 0 when unknown.
std::int64_t changeTime(int descriptor)
{
    struct stat status;
    return ::fstat(descriptor, &status) == 0 ? nanoseconds(status.st_mtim) : 0;
}

QHash<QString, QString> labelsByDevice()
{
    QHash<QString, QString> labels;
    QDirIterator links(u"/dev/disk/by-label"_s, QDir::AllEntries | QDir::System);
    while (links.hasNext()) {
        const QFileInfo link = links.nextFileInfo();
        labels.insert(link.canonicalFilePath(), labelFromLinkName(link.fileName()));
    }
    return labels;
}

} // namespace

QString systemErrorText(int errorNumber)
{
    return QString::fromLocal8Bit(std::generic_category().message(errorNumber));
}

FolderReading readFolder(const QString& folder, const Cancellation& cancellation,
                         ReadingMemory* memory)
{
    FolderReading reading;
    const QByteArray path = encodeName(folder);
    if (path.contains('\0')) {
        reading.failure = systemErrorText(ENOENT);
        return reading;
    }
    // getdents64 rather than QDirIterator, which decodes every name and makes a QFileInfo of
    // it, several times the cost of the reading; and rather than readdir, whose small buffer
    // makes the kernel walk a large folder's index in many more calls. O_DIRECTORY makes a file
    // fail as "Not a directory".
    const process::FileDescriptor folderDescriptor(
        ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int descriptor = folderDescriptor.get();
    if (descriptor < 0) {
        reading.failure = systemErrorText(errno);
        return reading;
    }
    reading.changedAt = changeTime(descriptor);
    // The entries of each batch are sorted out on the builder's thread, while the next batch is
    // read.
    FolderContentsBuilder contents(
        cancellation,
        [descriptor](QByteArrayView batch, FolderContentsBuilder& into) {
            for (qsizetype at = 0; at < batch.size();) {
                const auto* entry = reinterpret_cast<const dirent64*>(batch.data() + at);
                at += entry->d_reclen;
                // Dot-files are hidden, and "." and ".." are no entries a person wants to see.
                if (entry->d_name[0] == '.')
                    continue;
                if (const std::optional<EntryKind> kind = kindOf(descriptor, *entry))
                    into.add(*kind, entry->d_name, std::strlen(entry->d_name));
            }
        },
        memory);
    for (;;) {
        // A read that is replaced stops here, between two batches, and frees what it read.
        if (cancellation.isRequested()) {
            reading.failure = systemErrorText(ECANCELED);
            return reading;
        }
        const std::span<char> buffer = contents.buffer();
        const ssize_t filled = ::getdents64(descriptor, buffer.data(), buffer.size());
        if (filled < 0) {
            reading.failure = systemErrorText(errno);
            return reading;
        }
        if (filled == 0)
            break;
        contents.batchRead(std::size_t(filled));
    }
    std::shared_ptr<const FolderContents> sorted = contents.finish();
    if (!sorted) {
        reading.failure = systemErrorText(ECANCELED);
        return reading;
    }
    reading.contents = std::move(sorted);
    return reading;
}

bool FolderWatch::takeChanges()
{
    bool shown = false;
    alignas(inotify_event) char buffer[16 * 1024];
    for (ssize_t filled; (filled = ::read(m_descriptor.get(), buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < filled;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            // An event of the folder itself or a lost queue has no name.
            shown = shown || event->len == 0 || event->name[0] != '.';
        }
    }
    return shown;
}

// inotify rather than QFileSystemWatcher, whose addPath() and removePath() look the folder up on
// the calling thread, and which would need an event loop of its own on a reader's thread to keep
// that off the window's: the watch is made here, on a reader's thread, and only its queue is read
// on the window's.
FolderWatching watchFolder(const QString& folder, std::int64_t changedAt)
{
    const QByteArray path = encodeName(folder);
    if (path.contains('\0'))
        return {};
    const int descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0)
        return {};
    FolderWatching watching{std::make_shared<FolderWatch>(descriptor)};
    constexpr std::uint32_t events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (::inotify_add_watch(descriptor, path.constData(), events) < 0)
        return {nullptr, errno == ENOENT || errno == ENOTDIR}; // gone: its re-reading tells
    // What changed between the reading and the watch is not in the queue: the change time tells.
    struct stat status;
    watching.changedSinceRead = ::stat(path.constData(), &status) != 0 ||
                                (changedAt != 0 && changedAt != nanoseconds(status.st_mtim));
    return watching;
}

QString currentFolderPath()
{
    const std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
    if (current)
        return decodeName(current.get());
    // getcwd fails once the folder is removed; the kernel still knows the path it had.
    char target[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/cwd", target, sizeof target);
    if (length <= 0)
        return u"/"_s;
    QByteArrayView path(target, length);
    constexpr QByteArrayView removed = " (deleted)";
    if (path.endsWith(removed))
        path.chop(removed.size());
    return path.startsWith('/') ? decodeName(path) : u"/"_s;
}

QList<Volume> machineVolumes()
{
    QList<Volume> volumes;
    QFile mountInfo(u"/proc/self/mountinfo"_s);
    if (mountInfo.open(QIODevice::ReadOnly)) {
        const QHash<QString, QString> labels = labelsByDevice();
        volumes = userVolumes(mountInfo.readAll(), [&](const QString& source) {
            return source.startsWith(u"/dev/"_s)
                       ? labels.value(QFileInfo(source).canonicalFilePath())
                       : QString();
        });
    } else {
        // Without Linux's mount table, Qt's list of mounts is filtered by the same rule.
        for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
            const MountEntry entry{u"/"_s, storage.rootPath(),
                                   QString::fromUtf8(storage.fileSystemType()),
                                   decodeName(storage.device())};
            if (isUserVolume(entry))
                volumes.append(
                    {entry.mountPoint, storage.name().isEmpty() ? entry.source : storage.name()});
        }
    }
    if (volumes.isEmpty())
        volumes.append({QDir::rootPath(), QString()});
    return volumes;
}

} // namespace zendrix
