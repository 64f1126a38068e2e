// How folders are read and drives found on Windows. Everything the browser lists need from the
// system goes through this file.

#include "browse/folder_reading.h"
#include "browse/volumes.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <system_error>

namespace zendrix {

QString systemErrorText(int errorNumber)
{
    return QString::fromLocal8Bit(std::generic_category().message(errorNumber));
}

FolderReading readFolder(const QString& folder, EntryKind kind)
{
    FolderReading reading;
    const QFileInfo info(folder);
    if (!info.exists())
        reading.failure = systemErrorText(ENOENT);
    else if (!info.isDir())
        reading.failure = systemErrorText(ENOTDIR);
    else if (!info.isReadable())
        reading.failure = systemErrorText(EACCES);
    if (!reading.succeeded())
        return reading;
    // Leaving out QDir::Hidden and QDir::System leaves out the files with those attributes.
    const QDir::Filters filters =
        kind == EntryKind::Files ? QDir::Files : QDir::Dirs | QDir::NoDotAndDotDot;
    QDirIterator entries(folder, filters);
    while (entries.hasNext())
        reading.names.append(entries.nextFileInfo().fileName());
    return reading;
}

QList<Volume> machineVolumes()
{
    QList<Volume> volumes;
    for (const QFileInfo& drive : QDir::drives()) {
        const QString root = drive.absoluteFilePath();
        volumes.append({root, QStorageInfo(root).name()});
    }
    return volumes;
}

} // namespace zendrix
