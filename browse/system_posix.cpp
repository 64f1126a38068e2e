// How folders are read and volumes found on Linux and other POSIX systems. Everything the
// browser lists need from the system goes through this file.

#include "browse/folder_reading.h"
#include "browse/volumes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

// Every name read from a folder is decoded here. Qt decodes names as UTF-8; a byte that is not
// valid UTF-8 becomes U+FFFD, so such a name is listed but does not lead back to the file.
QString decodedName(const char* name)
{
    return QFile::decodeName(QByteArray::fromRawData(name, qsizetype(std::strlen(name))));
}

struct FolderCloser
{
    void operator()(DIR* folder) const { closedir(folder); }
};

bool isOfKind(int folderDescriptor, const dirent& entry, EntryKind kind)
{
    unsigned char type = entry.d_type;
    // The entry type spares a stat for plain files and folders; links and file systems that do
    // not report types need one. A link that leads nowhere (broken, or a loop) fails here and
    // is left out.
    if (type == DT_LNK || type == DT_UNKNOWN) {
        struct stat status;
        if (fstatat(folderDescriptor, entry.d_name, &status, 0) != 0)
            return false;
        type = S_ISREG(status.st_mode) ? DT_REG : S_ISDIR(status.st_mode) ? DT_DIR : DT_UNKNOWN;
    }
    return type == (kind == EntryKind::Files ? DT_REG : DT_DIR);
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

FolderReading readFolder(const QString& folder, EntryKind kind)
{
    FolderReading reading;
    const QByteArray encoded = QFile::encodeName(folder);
    if (encoded.contains('\0')) {
        reading.failure = systemErrorText(ENOENT);
        return reading;
    }
    const std::unique_ptr<DIR, FolderCloser> entries(opendir(encoded.constData()));
    if (!entries) {
        reading.failure = systemErrorText(errno);
        return reading;
    }
    const int descriptor = dirfd(entries.get());
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(entries.get());
        if (entry == nullptr) {
            if (errno != 0) {
                reading.failure = systemErrorText(errno);
                reading.names.clear();
            }
            break;
        }
        // Dot-files are hidden, and "." and ".." are no entries a person wants to see.
        if (entry->d_name[0] == '.')
            continue;
        if (isOfKind(descriptor, *entry, kind))
            reading.names.append(decodedName(entry->d_name));
    }
    return reading;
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
                                   QFile::decodeName(storage.device())};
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
