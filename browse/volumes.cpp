// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/volumes.h"

#include "browse/natural_order.h"
#include "names/name_codec.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// mountinfo writes a space, tab, newline or backslash in a path as a three-digit octal escape.
QString decodedField(QByteArrayView field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '\\' && i + 3 < field.size() && isOctalDigit(field[i + 1]) &&
            isOctalDigit(field[i + 2]) && isOctalDigit(field[i + 3])) {
            bytes.append(char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                              (field[i + 3] - '0')));
            i += 3;
            continue;
        }
        bytes.append(c);
    }
    return decodeName(bytes);
}

bool isUnder(const QString& path, QStringView folder)
{
    return path == folder ||
           (path.startsWith(folder) && path.size() > folder.size() && path[folder.size()] == u'/');
}

} // namespace

QString displayText(const Volume& volume)
{
    return volume.description.isEmpty() ? volume.root
                                        : u"%1  [%2]"_s.arg(volume.root, volume.description);
}

QString labelFromLinkName(const QString& linkName)
{
    const QByteArray escaped = encodeName(linkName);
    QByteArray bytes;
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '\\' && i + 3 < escaped.size() && escaped[i + 1] == 'x' &&
            isHexDigit(escaped[i + 2]) && isHexDigit(escaped[i + 3])) {
            bytes.append(char(escaped.mid(i + 2, 2).toInt(nullptr, 16)));
            i += 3;
            continue;
        }
        bytes.append(escaped[i]);
    }
    return decodeName(bytes);
}

qsizetype volumeHolding(const QList<Volume>& volumes, const QString& path)
{
    qsizetype best = -1;
    for (qsizetype i = 0; i < volumes.size(); ++i) {
        const QString& root = volumes[i].root;
        // A root that ends in a separator ("/") holds every path that starts with it.
        const bool holds = root.endsWith(u'/') ? path.startsWith(root) : isUnder(path, root);
        if (holds && (best < 0 || root.size() > volumes[best].root.size()))
            best = i;
    }
    return best;
}

std::optional<MountEntry> parseMountInfoLine(QByteArrayView line)
{
    // id parent major:minor root mount-point options [optional fields...] - type source options
    QList<QByteArrayView> fields;
    qsizetype start = 0;
    while (start <= line.size()) {
        qsizetype end = line.indexOf(' ', start);
        if (end < 0)
            end = line.size();
        if (end > start)
            fields.append(line.sliced(start, end - start));
        start = end + 1;
    }
    const auto separator = std::find(fields.begin() + std::min<qsizetype>(6, fields.size()),
                                     fields.end(), QByteArrayView("-"));
    if (fields.size() < 6 || separator == fields.end() || fields.end() - separator < 3)
        return std::nullopt;
    MountEntry entry;
    entry.root = decodedField(fields[3]);
    entry.mountPoint = decodedField(fields[4]);
    entry.fileSystemType = decodedField(separator[1]);
    entry.source = decodedField(separator[2]);
    return entry;
}

bool isUserVolume(const MountEntry& entry)
{
    if (entry.mountPoint == u"/"_s)
        return true;

    // Where the system keeps its own mounts. Desktops mount removable media under /media or
    // /run/media, so /run/media is the one part of /run that belongs to the user.
    static const QStringList systemFolders = {u"/proc"_s,    u"/sys"_s,     u"/dev"_s,
                                              u"/run"_s,     u"/boot"_s,    u"/snap"_s,
                                              u"/var/lib"_s, u"/var/snap"_s};
    const bool inSystemFolder =
        std::any_of(systemFolders.begin(), systemFolders.end(),
                    [&](const QString& folder) { return isUnder(entry.mountPoint, folder); });
    if (inSystemFolder && !isUnder(entry.mountPoint, u"/run/media"))
        return false;

    // A bind mount shows a folder (or file) of a file system that is mounted elsewhere. On btrfs
    // the mounted root names a subvolume instead, such as "/@home", which is a volume of its own.
    if (entry.root != u"/"_s && entry.fileSystemType != u"btrfs"_s)
        return false;

    static const QSet<QString> pseudoTypes = {
        u"proc"_s,       u"sysfs"_s,       u"devtmpfs"_s,        u"devpts"_s,
        u"tmpfs"_s,      u"ramfs"_s,       u"cgroup"_s,          u"cgroup2"_s,
        u"securityfs"_s, u"pstore"_s,      u"debugfs"_s,         u"tracefs"_s,
        u"configfs"_s,   u"fusectl"_s,     u"mqueue"_s,          u"hugetlbfs"_s,
        u"bpf"_s,        u"autofs"_s,      u"binfmt_misc"_s,     u"efivarfs"_s,
        u"rpc_pipefs"_s, u"nsfs"_s,        u"selinuxfs"_s,       u"overlay"_s,
        u"squashfs"_s,   u"fuse.portal"_s, u"fuse.gvfsd-fuse"_s, u"fuse.lxcfs"_s};
    if (pseudoTypes.contains(entry.fileSystemType))
        return false;

    // Shares and the file systems whose source is not a device node.
    static const QSet<QString> sharedTypes = {
        u"nfs"_s,    u"nfs4"_s,       u"cifs"_s,        u"smb3"_s,
        u"smbfs"_s,  u"9p"_s,         u"drvfs"_s,       u"virtiofs"_s,
        u"vboxsf"_s, u"fuse.sshfs"_s, u"fuse.rclone"_s, u"davfs"_s,
        u"afs"_s,    u"ceph"_s,       u"glusterfs"_s,   u"fuse.glusterfs"_s,
        u"zfs"_s};
    if (sharedTypes.contains(entry.fileSystemType))
        return true;

    // Local disks and removable media come from a block device.
    return entry.source.startsWith(u"/dev/"_s);
}

QList<Volume> userVolumes(QByteArrayView mountInfo,
                          const std::function<QString(const QString& source)>& labelOf)
{
    // Later lines mount over earlier ones at the same mount point, so the last one is what a
    // person sees there.
    QList<MountEntry> visible;
    qsizetype start = 0;
    while (start < mountInfo.size()) {
        qsizetype end = mountInfo.indexOf('\n', start);
        if (end < 0)
            end = mountInfo.size();
        if (const auto entry = parseMountInfoLine(mountInfo.sliced(start, end - start))) {
            visible.removeIf(
                [&](const MountEntry& shown) { return shown.mountPoint == entry->mountPoint; });
            visible.append(*entry);
        }
        start = end + 1;
    }

    QList<Volume> volumes;
    for (const MountEntry& entry : std::as_const(visible)) {
        if (!isUserVolume(entry))
            continue;
        const QString label = labelOf(entry.source);
        volumes.append({entry.mountPoint, label.isEmpty() ? entry.source : label});
    }
    std::stable_sort(volumes.begin(), volumes.end(), [](const Volume& a, const Volume& b) {
        if ((a.root == u"/"_s) != (b.root == u"/"_s))
            return a.root == u"/"_s;
        return naturallyBefore(a.root, b.root);
    });
    return volumes;
}

} // namespace zendrix
