// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zendrix {

// A drive as the drive list shows it.
struct Volume
{
    // The folder the volume is reached at: its mount point.
    QString root;
    // Its label, or the device or share it comes from; may be empty.
    QString description;

    bool operator==(const Volume&) const = default;
};

// "root  [description]".
QString displayText(const Volume& volume);

// The volumes of this machine that a person would recognise, the system root first. Part of the
// platform seam (folder_reading.h).
QList<Volume> machineVolumes();

// The index of the volume whose root holds `path` most closely (the longest matching root), or
// -1 when none does.
qsizetype volumeHolding(const QList<Volume>& volumes, const QString& path);

// The label named by a link of /dev/disk/by-label, where udev writes unusual characters as \xHH.
QString labelFromLinkName(const QString& linkName);

// One line of /proc/self/mountinfo, decoded.
struct MountEntry
{
    QString root; // the folder of the file system that is mounted; "/" unless a bind mount
    QString mountPoint;
    QString fileSystemType;
    QString source; // the device, share or pseudo name it was mounted from

    bool operator==(const MountEntry&) const = default;
};

std::optional<MountEntry> parseMountInfoLine(QByteArrayView line);

// Whether a person would count this mount as one of the machine's drives: the root, local disks,
// removable media and network shares, but not the pseudo file systems the system mounts for
// itself.
bool isUserVolume(const MountEntry& entry);

// The user volumes of a whole mountinfo text, the root first and the others in natural order of
// their mount points. When one mount point is mounted over, the last mount is the one that
// counts. `labelOf` gives the label of a source device, or an empty text when it has none.
QList<Volume> userVolumes(QByteArrayView mountInfo,
                          const std::function<QString(const QString& source)>& labelOf);

} // namespace zendrix
