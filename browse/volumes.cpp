// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/volumes.h"

#include "browse/natural_order.h"
#include "names/name_codec.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

// How a backslash writes one byte: mountinfo's three octal digits ("\040" for a space), or
// udev's "x" and two hexadecimal digits ("\x20").
struct ByteEscape
{
    QByteArrayView prefix;
    int digits;
    int base;
};
constexpr ByteEscape mountInfoEscape{"", 3, 8};
constexpr ByteEscape udevEscape{"x", 2, 16};

// The value of `c` as a digit of `base` (8 or 16), or -1.
int digitValue(char c, int base)
{
    const int value = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    return value < base ? value : -1;
}

// `text` with each escape of `escape` replaced by its byte; a backslash that starts none is kept.
QString unescapedName(QByteArrayView text, const ByteEscape& escape)
{
    const qsizetype length = 1 + escape.prefix.size() + escape.digits;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + length <= text.size() &&
            text.sliced(i + 1, escape.prefix.size()) == escape.prefix) {
            int value = 0;
            for (qsizetype at = i + 1 + escape.prefix.size(); at < i + length && value >= 0; ++at) {
                const int digit = digitValue(text[at], escape.base);
                value = digit < 0 ? -1 : value * escape.base + digit;
            }
            if (value >= 0) {
                bytes.append(char(value));
                i += length - 1;
                continue;
            }
        }
        bytes.append(text[i]);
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
    return unescapedName(encodeName(linkName), udevEscape);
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
    entry.root = unescapedName(fields[3], mountInfoEscape);
    entry.mountPoint = unescapedName(fields[4], mountInfoEscape);
    entry.fileSystemType = unescapedName(separator[1], mountInfoEscape);
    entry.source = unescapedName(separator[2], mountInfoEscape);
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
