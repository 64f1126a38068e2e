// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/volumes.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace zendrix;

namespace {

// Reduces volumes to their mount points, in the order given, so that a test of which volumes are
// listed and in what order need not spell out the descriptions.
QStringList rootsOf(const QList<Volume>& volumes)
{
    QStringList roots;
    for (const Volume& volume : volumes)
        roots.append(volume.root);
    return roots;
}

// A label lookup that finds nothing. With it userVolumes describes each volume by its mount
// source, which is why lastMountAtAMountPointCounts expects device names.
QString noLabel(const QString&)
{
    return {};
}

} // namespace

// Runs the volume functions on mount tables and paths written out as text, so the results don't
// depend on what is mounted on the machine. Qt Test pairs a test with its rows by name: a slot
// ending in _data runs before the slot of the same name without the suffix, so the two must be
// renamed together.
class VolumesTest : public QObject
{
    Q_OBJECT

private slots:
    void parsesMountInfoLines_data();
    void parsesMountInfoLines();
    void tellsUserVolumesFromSystemMounts_data();
    void tellsUserVolumesFromSystemMounts();
    void listsRootFirstThenNaturalOrder();
    void lastMountAtAMountPointCounts();
    void describesVolumesByLabelOrSource();
    void findsTheVolumeHoldingAPath_data();
    void findsTheVolumeHoldingAPath();
    void decodesLabelLinkNames_data();
    void decodesLabelLinkNames();
};

// One mountinfo line per row, and the four fields wanted from it. Rows that must be refused leave
// those fields empty, as the test doesn't read them.
void VolumesTest::parsesMountInfoLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("mountPoint");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("source");

    QTest::newRow("root disk") << QByteArray("28 1 254:0 / / rw,relatime - ext4 /dev/vda rw")
                               << true << u"/"_s << u"/"_s << u"ext4"_s << u"/dev/vda"_s;
    // The number of optional fields varies (here two, master:1 and shared:2), so type and source
    // can only be found from the lone dash, not by counting from the start. Root and mount point
    // differ here, so mixing them up would show.
    QTest::newRow("optional fields")
        << QByteArray("36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 shared:2 - ext3 /dev/root "
                      "rw,errors=continue")
        << true << u"/mnt1"_s << u"/mnt2"_s << u"ext3"_s << u"/dev/root"_s;
    // Fields are separated by spaces, so a space inside a path is written as a backslash and three
    // octal digits: 040 is 32, the space. The doubled backslash in the literal is a single one in
    // the line.
    QTest::newRow("escaped space")
        << QByteArray("90 28 8:17 / /media/pat/My\\040Stick rw - vfat /dev/sdb1 rw") << true
        << u"/"_s << u"/media/pat/My Stick"_s << u"vfat"_s << u"/dev/sdb1"_s;
    // Octal 011 is 9, the tab, and 134 is 92, the backslash. The backslash that comes out of
    // decoding is followed by a plain c and has to stay as it is.
    QTest::newRow("escaped tab and backslash")
        << QByteArray("91 28 8:18 / /mnt/a\\011b\\134c rw - ext4 /dev/sdc1 rw") << true << u"/"_s
        << u"/mnt/a\tb\\c"_s << u"ext4"_s << u"/dev/sdc1"_s;
    // A backslash not followed by three octal digits is no escape and is kept.
    QTest::newRow("backslash without digits")
        << QByteArray("92 28 8:19 / /mnt/x\\y rw - ext4 /dev/sdd1 rw") << true << u"/"_s
        << u"/mnt/x\\y"_s << u"ext4"_s << u"/dev/sdd1"_s;
    // The two bytes c3 a9 are one é in UTF-8. A C++ hex escape takes in every hex digit that
    // follows, so the literal works only because t and the space are none; a letter from a to f
    // there would need a split literal.
    QTest::newRow("UTF-8 mount point")
        << QByteArray("93 28 8:20 / /media/\xc3\xa9t\xc3\xa9 rw - exfat /dev/sde1 rw") << true
        << u"/"_s << u"/media/été"_s << u"exfat"_s << u"/dev/sde1"_s;
    QTest::newRow("network share")
        << QByteArray("94 28 0:50 / /mnt/nas rw - nfs4 nas:/export/roms rw,vers=4.2") << true
        << u"/"_s << u"/mnt/nas"_s << u"nfs4"_s << u"nas:/export/roms"_s;
    QTest::newRow("no separator") << QByteArray("28 1 254:0 / / rw,relatime ext4 /dev/vda rw")
                                  << false << QString() << QString() << QString() << QString();
    // The separator and the type are there but no source, which is enough to refuse the line.
    QTest::newRow("nothing after separator") << QByteArray("28 1 254:0 / / rw - ext4") << false
                                             << QString() << QString() << QString() << QString();
    // The dash stands fifth, where the mount point belongs. Taking any dash as the separator would
    // accept a line without a mount point.
    QTest::newRow("separator too early") << QByteArray("28 1 254:0 / - ext4 /dev/vda rw") << false
                                         << QString() << QString() << QString() << QString();
    QTest::newRow("empty line") << QByteArray() << false << QString() << QString() << QString()
                                << QString();
}

void VolumesTest::parsesMountInfoLines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, valid);

    const std::optional<MountEntry> entry = parseMountInfoLine(line);
    QCOMPARE(entry.has_value(), valid);
    // An entry that was rightly refused holds nothing, so its fields must not be read.
    if (!valid)
        return;
    QTEST(entry->root, "root");
    QTEST(entry->mountPoint, "mountPoint");
    QTEST(entry->fileSystemType, "type");
    QTEST(entry->source, "source");
}

void VolumesTest::tellsUserVolumesFromSystemMounts_data()
{
    QTest::addColumn<QString>("mountPoint");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("shown");

    // The root comes last here to have a default, as few rows need another one. The values still
    // have to be streamed in the order of the columns above, root second.
    auto row = [](const char* tag, const QString& mountPoint, const QString& type,
                  const QString& source, bool shown, const QString& root = u"/"_s) {
        QTest::newRow(tag) << mountPoint << root << type << source << shown;
    };
    row("root disk", u"/"_s, u"ext4"_s, u"/dev/sda2"_s, true);
    // An overlay counts at / but not further down, in the container row: the type alone doesn't
    // decide.
    row("root of a container", u"/"_s, u"overlay"_s, u"overlay"_s, true);
    row("home partition", u"/home"_s, u"xfs"_s, u"/dev/sda3"_s, true);
    // A btrfs subvolume has a root other than / and is still shown, unlike the ext4 bind mounts
    // below, whose root is also a path inside the file system.
    row("btrfs subvolume", u"/home"_s, u"btrfs"_s, u"/dev/nvme0n1p2"_s, true, u"/@home"_s);
    row("USB stick", u"/media/pat/STICK"_s, u"vfat"_s, u"/dev/sdb1"_s, true);
    row("USB stick under /run/media", u"/run/media/pat/STICK"_s, u"exfat"_s, u"/dev/sdb1"_s, true);
    row("NTFS disk", u"/media/pat/Windows"_s, u"fuseblk"_s, u"/dev/sda1"_s, true);
    row("CD-ROM", u"/media/cdrom0"_s, u"iso9660"_s, u"/dev/sr0"_s, true);
    row("NFS share", u"/mnt/nas"_s, u"nfs4"_s, u"nas:/export"_s, true);
    row("Samba share", u"/mnt/share"_s, u"cifs"_s, u"//server/roms"_s, true);
    row("SSH share", u"/home/pat/remote"_s, u"fuse.sshfs"_s, u"pat@host:"_s, true);
    // The source is a bare name, neither a device path nor a network address, so a slash in the
    // source can't be demanded.
    row("ZFS dataset", u"/tank"_s, u"zfs"_s, u"tank"_s, true);
    row("proc", u"/proc"_s, u"proc"_s, u"proc"_s, false);
    row("sysfs", u"/sys"_s, u"sysfs"_s, u"sysfs"_s, false);
    row("cgroup", u"/sys/fs/cgroup/cpu"_s, u"cgroup"_s, u"cgroup"_s, false);
    row("cgroup2", u"/sys/fs/cgroup"_s, u"cgroup2"_s, u"cgroup2"_s, false);
    row("devices", u"/dev"_s, u"devtmpfs"_s, u"udev"_s, false);
    row("shared memory", u"/dev/shm"_s, u"tmpfs"_s, u"tmpfs"_s, false);
    row("runtime folder", u"/run/user/1000"_s, u"tmpfs"_s, u"tmpfs"_s, false);
    row("tmpfs /tmp", u"/tmp"_s, u"tmpfs"_s, u"tmpfs"_s, false);
    // Both squashfs rows have a device under /dev as their source, so that alone doesn't make a
    // user volume.
    row("snap", u"/snap/core22/1380"_s, u"squashfs"_s, u"/dev/loop3"_s, false);
    row("squashfs elsewhere", u"/opt/image"_s, u"squashfs"_s, u"/dev/loop4"_s, false);
    row("overlay for a container", u"/var/lib/docker/overlay2/abc/merged"_s, u"overlay"_s,
        u"overlay"_s, false);
    // Same type and kind of source as the root disk; only the mount point tells them apart.
    row("boot partition", u"/boot"_s, u"ext4"_s, u"/dev/sda1"_s, false);
    row("EFI partition", u"/boot/efi"_s, u"vfat"_s, u"/dev/sda1"_s, false);
    row("autofs trigger", u"/misc"_s, u"autofs"_s, u"systemd-1"_s, false);
    row("binfmt_misc", u"/proc/sys/fs/binfmt_misc"_s, u"binfmt_misc"_s, u"binfmt_misc"_s, false);
    row("gvfs", u"/run/user/1000/gvfs"_s, u"fuse.gvfsd-fuse"_s, u"gvfsd-fuse"_s, false);
    row("document portal", u"/run/user/1000/doc"_s, u"fuse.portal"_s, u"portal"_s, false);
    row("debugfs", u"/sys/kernel/debug"_s, u"debugfs"_s, u"debugfs"_s, false);
    row("hugepages", u"/dev/hugepages"_s, u"hugetlbfs"_s, u"hugetlbfs"_s, false);
    row("bind mount of a file", u"/etc/hosts"_s, u"ext4"_s, u"/dev/vda"_s, false,
        u"/var/lib/docker/containers/abc/hosts"_s);
    row("bind mount of a folder", u"/srv/roms"_s, u"ext4"_s, u"/dev/sda3"_s, false, u"/pat/roms"_s);
    row("unknown pseudo file system", u"/mnt/odd"_s, u"oddfs"_s, u"none"_s, false);
    // The name starts with "/run" but lies outside that folder: a prefix has to end at a slash to
    // count.
    row("folder named like /run", u"/runner"_s, u"ext4"_s, u"/dev/sdf1"_s, true);
}

void VolumesTest::tellsUserVolumesFromSystemMounts()
{
    QFETCH(QString, mountPoint);
    QFETCH(QString, root);
    QFETCH(QString, type);
    QFETCH(QString, source);
    QFETCH(bool, shown);

    // MountEntry takes root before mount point, the reverse of the columns. All four are strings,
    // so a swap would compile.
    QCOMPARE(isUserVolume({root, mountPoint, type, source}), shown);
}

// The root comes fourth in the table and first in the list. Compared letter by letter without
// regard to case, disk10 would precede Disk2, as 1 is less than 2; natural order compares 10 with
// 2 as numbers. The malformed line is passed over without losing the others.
void VolumesTest::listsRootFirstThenNaturalOrder()
{
    const QByteArray mountInfo = "20 1 0:20 / /proc rw - proc proc rw\n"
                                 "30 1 8:1 / /media/disk10 rw - ext4 /dev/sdc1 rw\n"
                                 "31 1 8:2 / /media/Disk2 rw - ext4 /dev/sdd1 rw\n"
                                 "28 1 8:3 / / rw - ext4 /dev/sda1 rw\n"
                                 "32 1 8:4 / /home rw - ext4 /dev/sda2 rw\n"
                                 "malformed line\n"
                                 "33 1 0:30 / /run/user/1000 rw - tmpfs tmpfs rw\n";

    QCOMPARE(rootsOf(userVolumes(mountInfo, noLabel)),
             (QStringList{u"/"_s, u"/home"_s, u"/media/Disk2"_s, u"/media/disk10"_s}));
}

// The last mount has to be picked before system mounts are dropped. The other way round, the tmpfs
// on /mnt/stick would be gone first and the hidden stick would be listed.
void VolumesTest::lastMountAtAMountPointCounts()
{
    // A stick mounted over by a tmpfs is hidden; a tmpfs mounted over by a disk is not.
    const QByteArray mountInfo = "28 1 8:3 / / rw - ext4 /dev/sda1 rw\n"
                                 "40 28 8:17 / /mnt/stick rw - vfat /dev/sdb1 rw\n"
                                 "41 40 0:40 / /mnt/stick rw - tmpfs tmpfs rw\n"
                                 "42 28 0:41 / /mnt/data rw - tmpfs tmpfs rw\n"
                                 "43 42 8:33 / /mnt/data rw - ext4 /dev/sdc1 rw\n";

    const QList<Volume> volumes = userVolumes(mountInfo, noLabel);
    QCOMPARE(volumes, (QList<Volume>{{u"/"_s, u"/dev/sda1"_s}, {u"/mnt/data"_s, u"/dev/sdc1"_s}}));
}

void VolumesTest::describesVolumesByLabelOrSource()
{
    const QByteArray mountInfo = "28 1 8:3 / / rw - ext4 /dev/sda1 rw\n"
                                 "40 28 8:17 / /media/pat/STICK rw - vfat /dev/sdb1 rw\n"
                                 "41 28 0:50 / /mnt/nas rw - nfs4 nas:/export rw\n";
    // The lookup is asked by mount source, not by mount point, and knows a label for one device
    // only; the other two volumes fall back to their source.
    const auto labelOf = [](const QString& source) {
        return source == u"/dev/sdb1"_s ? u"ROMS STICK"_s : QString();
    };

    const QList<Volume> volumes = userVolumes(mountInfo, labelOf);
    QCOMPARE(volumes, (QList<Volume>{{u"/"_s, u"/dev/sda1"_s},
                                     {u"/media/pat/STICK"_s, u"ROMS STICK"_s},
                                     {u"/mnt/nas"_s, u"nas:/export"_s}}));
    QCOMPARE(displayText(volumes[1]), u"/media/pat/STICK  [ROMS STICK]"_s);
    // Without a description the brackets and the two spaces before them go too.
    QCOMPARE(displayText({u"/mnt/plain"_s, QString()}), u"/mnt/plain"_s);
}

void VolumesTest::findsTheVolumeHoldingAPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("holder"); // empty: no volume holds it

    QTest::newRow("the root itself") << u"/"_s << u"/"_s;
    QTest::newRow("a folder on the root") << u"/home/pat/roms"_s << u"/"_s;
    QTest::newRow("a mount point") << u"/media/usb"_s << u"/media/usb"_s;
    QTest::newRow("inside a mount") << u"/media/usb/roms"_s << u"/media/usb"_s;
    // Three of the volumes contain this path: /, /media/usb and /media/usb/inner. The deepest one
    // holds it.
    QTest::newRow("a nested mount wins") << u"/media/usb/inner/x"_s << u"/media/usb/inner"_s;
    // The path begins with the text "/media/usb" but isn't inside that folder, so it falls to the
    // root.
    QTest::newRow("a sibling with a longer name") << u"/media/usb2/roms"_s << u"/"_s;
    QTest::newRow("a drive letter") << u"C:/Games/MAME"_s << u"C:/"_s;
    QTest::newRow("a relative path") << u"roms"_s << QString();
}

void VolumesTest::findsTheVolumeHoldingAPath()
{
    QFETCH(QString, path);
    QFETCH(QString, holder);

    // Deliberately unsorted: taking the first match would give /media/usb for a path in the nested
    // mount, and taking the last would give / for /media/usb/roms.
    const QList<Volume> volumes = {
        {u"/media/usb"_s, {}}, {u"/"_s, {}}, {u"/media/usb/inner"_s, {}}, {u"C:/"_s, {}}};
    const qsizetype found = volumeHolding(volumes, path);
    // A negative index means no volume holds the path, and must not be used on the list.
    QCOMPARE(found >= 0 ? volumes[found].root : QString(), holder);
}

void VolumesTest::decodesLabelLinkNames_data()
{
    QTest::addColumn<QString>("linkName");
    QTest::addColumn<QString>("label");

    QTest::newRow("plain") << u"ROMS"_s << u"ROMS"_s;
    QTest::newRow("space") << u"My\\x20Disk"_s << u"My Disk"_s;
    QTest::newRow("slash") << u"A\\x2fB"_s << u"A/B"_s;
    // Each escape is one byte, not one character: c3 and a9 have to be joined before they are
    // decoded as UTF-8, or é would come out as two characters.
    QTest::newRow("UTF-8 bytes") << u"\\xc3\\xa9t\\xc3\\xa9"_s << u"été"_s;
    QTest::newRow("not an escape") << u"A\\xZZ"_s << u"A\\xZZ"_s;
    // An escape needs two hex digits; with only one left the text is kept unchanged.
    QTest::newRow("cut short") << u"A\\x2"_s << u"A\\x2"_s;
    // Number parsers often accept a sign, which would let "-1" through as a value, so both
    // characters have to be hex digits.
    QTest::newRow("signed number") << u"A\\x-1"_s << u"A\\x-1"_s;
}

void VolumesTest::decodesLabelLinkNames()
{
    QFETCH(QString, linkName);
    QTEST(labelFromLinkName(linkName), "label");
}

// No application object is created, as these tests need neither an event loop nor a window.
QTEST_APPLESS_MAIN(VolumesTest)
#include "tst_volumes.moc"
