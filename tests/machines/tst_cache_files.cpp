// SPDX-License-Identifier: GPL-3.0-or-later
// The cache files against what a disk or a damaged file can do: files that inflate far past
// what they claim (the process's peak memory checked), damaged but small files, writes that
// fail (a full file system, a read-only one, a folder that may not be written), a link at the
// cache's path, and the folder's mode.

#include "machines/caches.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using namespace Qt::StringLiterals;
using zendrix::AdapterRoute;
using zendrix::CachedVerdicts;
using zendrix::MachineTitles;
using zendrix::testing::contentsOf;
using zendrix::testing::writeFile;

namespace {

constexpr qint64 mebibyte = qint64(1) << 20;
constexpr qint64 gibibyte = qint64(1) << 30;

// A zlib stream of `size` zero bytes, deflated a mebibyte at a time so that they are never held.
QByteArray deflatedZeros(qint64 size)
{
    QByteArray packed;
    const QByteArray zeros(qsizetype(mebibyte), '\0');
    QByteArray chunk(qsizetype(mebibyte), Qt::Uninitialized);
    z_stream stream = {};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK)
        qFatal("deflateInit failed");
    for (qint64 left = size;;) {
        const qint64 now = std::min(left, mebibyte);
        left -= now;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        stream.avail_in = uInt(now);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
            stream.avail_out = uInt(chunk.size());
            result = deflate(&stream, flush);
            packed.append(chunk.constData(), chunk.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
        if (left == 0 && result == Z_STREAM_END)
            break;
    }
    deflateEnd(&stream);
    return packed;
}

// A zlib stream of `head` and then `count` lines of a file named in four characters, all of
// them different, each with a stamp and the first verdict (11 bytes a line), deflated a batch at
// a time.
QByteArray deflatedFiles(const QByteArray& head, qint64 count)
{
    static constexpr char letters[] =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray packed;
    QByteArray chunk(qsizetype(mebibyte), Qt::Uninitialized);
    z_stream stream = {};
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK)
        qFatal("deflateInit failed");
    QByteArray lines = head;
    for (qint64 line = 0; line <= count; line += 100'000) {
        for (qint64 index = line; index < std::min(count, line + 100'000); ++index) {
            for (qint64 rest = index, place = 0; place < 4; ++place, rest /= 62)
                lines += letters[rest % 62];
            lines += "\0"
                     "0 0 0\n"_ba;
        }
        stream.next_in = reinterpret_cast<Bytef*>(lines.data());
        stream.avail_in = uInt(lines.size());
        const int flush = line + 100'000 > count ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
            stream.avail_out = uInt(chunk.size());
            deflate(&stream, flush);
            packed.append(chunk.constData(), chunk.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
        lines.clear();
    }
    deflateEnd(&stream);
    return packed;
}

// The length qCompress() puts first: four bytes, big-endian.
QByteArray claimed(quint32 length)
{
    const char bytes[] = {char(length >> 24), char(length >> 16), char(length >> 8), char(length)};
    return QByteArray(bytes, 4);
}

const QByteArray verdictsHead = "zendrix audit cache 2\n3:key5:/roms"_ba;
// The files of a good verdicts cache, unpacked: one file, one verdict.
const QByteArray oneFile = "1\n1\nReady\npong.zip\x00"
                           "1 2 0\n"_ba;
const QByteArray titlesHead = "zendrix titles cache 2\n3:key1\n"_ba;

// The address sanitizer keeps freed memory aside for a while (its quarantine), which the peak
// counts: the bound holds in the build without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool peakIsTheProgramsOwn = false;
#else
constexpr bool peakIsTheProgramsOwn = true;
#endif

qint64 peakMemoryBytes()
{
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

CachedVerdicts someVerdicts(int count)
{
    CachedVerdicts verdicts;
    for (int index = 0; index < count; ++index)
        verdicts.insert("set" + QByteArray::number(index * 7919) + ".zip",
                        {{index, qint64(index) * 1000}, u"Ready"_s});
    return verdicts;
}

// A small file system of its own, unmounted when it goes; the test is skipped when it cannot be
// mounted (not root).
struct SmallFileSystem
{
    QString path;
    bool mounted = false;

    SmallFileSystem(const QString& at, const char* options)
        : path(at), mounted(QDir().mkpath(at) && ::mount("tmpfs", at.toLocal8Bit().constData(),
                                                         "tmpfs", 0, options) == 0)
    {}
    ~SmallFileSystem()
    {
        if (mounted)
            ::umount2(path.toLocal8Bit().constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool readOnly() const
    {
        return ::mount("tmpfs", path.toLocal8Bit().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                       nullptr) == 0;
    }
};

// Fills the file system that holds `folder` to its last byte.
void fill(const QString& folder)
{
    QFile filler(QDir(folder).filePath(u"filler"_s));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    // The last bytes, one at a time.
    while (filler.write("x", 1) == 1 && filler.flush()) {
    }
}

} // namespace

class CacheFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void inflatingFileIsNone_data();
    void inflatingFileIsNone();
    void fileOfTooManyFilesIsNone_data();
    void fileOfTooManyFilesIsNone();
    void damagedFileIsNone_data();
    void damagedFileIsNone();
    void everyCutOrFlipIsNone();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void linkAtPathIsReplaced();
    void folderIsPrivate_data();
    void folderIsPrivate();

private:
    // 3 GiB of zeros, deflated: about 3 MB.
    QByteArray m_threeGib;
};

void CacheFilesTest::initTestCase()
{
    // The heads the files below are given are the program's own.
    QVERIFY(
        zendrix::formatAuditCache("key", u"/roms"_s, CachedVerdicts()).startsWith(verdictsHead));
    const std::optional<CachedVerdicts> good =
        zendrix::parseAuditCache(verdictsHead + qCompress(oneFile), "key", u"/roms"_s);
    QCOMPARE(good, std::optional(CachedVerdicts{{"pong.zip", {{1, 2}, u"Ready"_s}}}));
    QVERIFY(zendrix::formatTitlesCache("key", MachineTitles::fromListing("pong\tPong\n"))
                .startsWith(titlesHead));
    m_threeGib = deflatedZeros(3 * gibibyte);
    QVERIFY(m_threeGib.size() < 4 * mebibyte);
}

void CacheFilesTest::inflatingFileIsNone_data()
{
    QTest::addColumn<bool>("titles");
    QTest::addColumn<quint32>("claim");
    for (const bool titles : {false, true}) {
        const char* const kind = titles ? "titles" : "verdicts";
        QTest::addRow("%s, claims the 3 GiB it holds", kind) << titles << quint32(3 * gibibyte);
        QTest::addRow("%s, claims 64 MB of its 3 GiB", kind) << titles << quint32(64 * mebibyte);
        QTest::addRow("%s, claims 1000 bytes of its 3 GiB", kind) << titles << quint32(1000);
        QTest::addRow("%s, claims 64 MB and a byte", kind) << titles << quint32(64 * mebibyte + 1);
    }
}

// Read from the cache folder as the window reads it: nothing is found, the peak memory stays
// far below what the file inflates to, and a write replaces the file.
void CacheFilesTest::inflatingFileIsNone()
{
    QFETCH(bool, titles);
    QFETCH(quint32, claim);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString cache = home.filePath(u"cache"_s);
    const AdapterRoute route{home.filePath(u"zendrix-mame"_s), {}, u"ZENDRIX_MAME"_s};
    const QString file = titles ? zendrix::titlesCacheFile(cache, route)
                                : zendrix::auditCacheFile(cache, "key", u"/roms"_s);
    writeFile(file, (titles ? titlesHead : verdictsHead) + claimed(claim) + m_threeGib);
    if (titles)
        QVERIFY(zendrix::readTitlesCache(cache, route, "key") == nullptr);
    else
        QCOMPARE(zendrix::readAuditCache(cache, "key", u"/roms"_s), CachedVerdicts());
    if (peakIsTheProgramsOwn)
        QCOMPARE_LT(peakMemoryBytes(), 256 * mebibyte);

    if (titles) {
        const MachineTitles kept = MachineTitles::fromListing("pong\tPong (Rev E)\n");
        QVERIFY(zendrix::writeTitlesCache(cache, route, "key", kept));
        const auto read = zendrix::readTitlesCache(cache, route, "key");
        QVERIFY(read != nullptr);
        QCOMPARE(read->titleOf("pong"), u"Pong (Rev E)"_s);
    } else {
        QVERIFY(zendrix::writeAuditCache(cache, "key", u"/roms"_s, someVerdicts(3)));
        QCOMPARE(zendrix::readAuditCache(cache, "key", u"/roms"_s), someVerdicts(3));
    }
}

void CacheFilesTest::fileOfTooManyFilesIsNone_data()
{
    QTest::addColumn<QByteArray>("count");
    QTest::newRow("counted, more than any folder holds") << "5000000"_ba;
    QTest::newRow("counted as a thousand") << "1000"_ba;
}

// Five million files of 11 bytes each, within the 64 MB a file may unpack to, held as verdicts
// would take far more: none of them is held, the peak memory stays low.
void CacheFilesTest::fileOfTooManyFilesIsNone()
{
    QFETCH(QByteArray, count);
    constexpr qint64 files = 5'000'000;
    const QByteArray head = count + "\n1\nReady\n";
    const QByteArray bytes =
        verdictsHead + claimed(quint32(head.size() + files * 11)) + deflatedFiles(head, files);
    QVERIFY(!zendrix::parseAuditCache(bytes, "key", u"/roms"_s).has_value());
    if (peakIsTheProgramsOwn)
        QCOMPARE_LT(peakMemoryBytes(), 256 * mebibyte);
}

void CacheFilesTest::damagedFileIsNone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const auto verdicts = [](const QByteArray& files) {
        return verdictsHead + qCompress(files);
    };
    QTest::newRow("files: a count and no file") << verdicts("1\n1\nReady\n");
    QTest::newRow("files: more than counted") << verdicts(oneFile + "dkong.zip\x00"
                                                                    "1 2 0\n"_ba);
    QTest::newRow("files: a name without its end") << verdicts("1\n1\nReady\npong.zip 1 2 0\n");
    QTest::newRow("files: no stamp") << verdicts("1\n1\nReady\npong.zip\x00"
                                                 "0\n"_ba);
    QTest::newRow("files: a stamp not a number") << verdicts("1\n1\nReady\npong.zip\x00x y 0\n"_ba);
    QTest::newRow("files: a line without its end") << verdicts(oneFile.chopped(1));
    QTest::newRow("files: an empty name") << verdicts("1\n1\nReady\n\x00"
                                                      "1 2 0\n"_ba);
    QTest::newRow("files: a count past any number")
        << verdicts("99999999999999999999999\n1\nReady\npong.zip\x00"
                    "1 2 0\n"_ba);
    QTest::newRow("files: a negative count") << verdicts("-1\n0\n");
    QTest::newRow("files: nothing") << verdicts("");
    QTest::newRow("files: no count") << verdicts("\n");
    QTest::newRow("verdicts: a file's past them") << verdicts("1\n1\nReady\npong.zip\x00"
                                                              "1 2 1\n"_ba);
    QTest::newRow("verdicts: a file's negative") << verdicts("1\n1\nReady\npong.zip\x00"
                                                             "1 2 -1\n"_ba);
    QTest::newRow("verdicts: more than the files") << verdicts("1\n2\nReady\nBad\npong.zip\x00"
                                                               "1 2 0\n"_ba);
    QTest::newRow("verdicts: fewer than counted") << verdicts("2\n2\nReady\n");
    QTest::newRow("verdicts: no count") << verdicts("1\n");
    QTest::newRow("packed: the length alone") << verdictsHead + claimed(12);
    QTest::newRow("packed: nothing, then bytes") << verdictsHead + claimed(0) + "x"_ba;
    QTest::newRow("packed: less than the length") << verdictsHead + "\x00\x00"_ba;
    QTest::newRow("packed: bytes after the stream") << verdicts(oneFile) + "more"_ba;
    QTest::newRow("packed: a claim shorter than the stream")
        << verdictsHead + claimed(3) + qCompress(oneFile).sliced(4);
    QTest::newRow("packed: a claim longer than the stream")
        << verdictsHead + claimed(300) + qCompress(oneFile).sliced(4);
    QTest::newRow("head: a field past the file") << "zendrix audit cache 2\n99999999999:"_ba;
    QTest::newRow("head: a negative field") << "zendrix audit cache 2\n-3:key6:/roms"_ba;
    QTest::newRow("head: the version before")
        << "zendrix audit cache 1\n3:key5:/roms"_ba + qCompress("1\npong.zip\x00"
                                                                "1 2 Ready\n"_ba);
    const auto titles = [](const QByteArray& listing) {
        return titlesHead + qCompress(listing);
    };
    QTest::newRow("titles: no line") << titles("");
    QTest::newRow("titles: a line without a title") << titles("pong\n");
    QTest::newRow("titles: more than counted") << titles("pong\tPong\ndkong\tDonkey Kong\n");
    QTest::newRow("titles: a line without its end") << titles("pong\tPong");
    QTest::newRow("titles: a count not a number")
        << "zendrix titles cache 2\n3:keyx\n"_ba + qCompress("pong\tPong\n");
}

// Damaged, small files of both kinds: no cache, and nothing read past them.
void CacheFilesTest::damagedFileIsNone()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!zendrix::parseAuditCache(bytes, "key", u"/roms"_s).has_value());
    QVERIFY(!zendrix::parseTitlesCache(bytes, "key").has_value());
}

// A good file of each kind cut at every length, or with any one byte changed: no cache.
void CacheFilesTest::everyCutOrFlipIsNone()
{
    const QByteArray verdicts = zendrix::formatAuditCache("key", u"/roms"_s, someVerdicts(4));
    const QByteArray titles = zendrix::formatTitlesCache(
        "key", MachineTitles::fromListing("dkong\tDonkey Kong (US set 1)\npong\tPong (Rev E)\n"));
    QVERIFY(zendrix::parseAuditCache(verdicts, "key", u"/roms"_s).has_value());
    QVERIFY(zendrix::parseTitlesCache(titles, "key").has_value());
    for (qsizetype at = 0; at < verdicts.size(); ++at) {
        QByteArray flipped = verdicts;
        flipped[at] = char(flipped[at] ^ 0xff);
        QVERIFY2(!zendrix::parseAuditCache(verdicts.first(at), "key", u"/roms"_s),
                 QByteArray::number(at).constData());
        QVERIFY2(!zendrix::parseAuditCache(flipped, "key", u"/roms"_s),
                 QByteArray::number(at).constData());
    }
    for (qsizetype at = 0; at < titles.size(); ++at) {
        QByteArray flipped = titles;
        flipped[at] = char(flipped[at] ^ 0xff);
        QVERIFY2(!zendrix::parseTitlesCache(titles.first(at), "key"),
                 QByteArray::number(at).constData());
        QVERIFY2(!zendrix::parseTitlesCache(flipped, "key"), QByteArray::number(at).constData());
    }
}

void CacheFilesTest::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("a full file system") << u"full"_s;
    QTest::newRow("a read-only file system") << u"read-only"_s;
    QTest::newRow("a folder that may not be written") << u"no permission"_s;
}

// The old file stays byte for byte, and no temporary file is left beside it.
void CacheFilesTest::failedWriteKeepsOldFile()
{
    QFETCH(QString, fault);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const bool root = ::geteuid() == 0;
    if (fault == u"no permission" && root)
        QSKIP("root may write any folder");
    const QString mountPoint = home.filePath(u"disk"_s);
    std::unique_ptr<SmallFileSystem> disk;
    if (fault != u"no permission") {
        disk = std::make_unique<SmallFileSystem>(mountPoint, "size=256k,mode=0700");
        if (!disk->mounted)
            QSKIP("a file system can be mounted only by root");
    }
    const QString cache = QDir(mountPoint).filePath(u"zendrix"_s);
    QVERIFY(zendrix::writeAuditCache(cache, "key", u"/roms"_s, someVerdicts(3)));
    const QString file = zendrix::auditCacheFile(cache, "key", u"/roms"_s);
    const QByteArray old = contentsOf(file);
    QVERIFY(!old.isEmpty());
    if (fault == u"full") {
        fill(mountPoint);
        QVERIFY(!QTest::currentTestFailed());
    } else if (fault == u"read-only") {
        QVERIFY(disk->readOnly());
    } else {
        QVERIFY(QFile::setPermissions(cache, QFile::ReadOwner | QFile::ExeOwner));
    }
    const QStringList before = QDir(cache).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // Far more than the space left, compressed.
    QVERIFY(!zendrix::writeAuditCache(cache, "key", u"/roms"_s, someVerdicts(20000)));
    QCOMPARE(contentsOf(file), old);
    QCOMPARE(QDir(cache).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(zendrix::readAuditCache(cache, "key", u"/roms"_s), someVerdicts(3));
    QFile::setPermissions(cache, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The link itself is replaced by the new file; the file it pointed to is left as it was.
void CacheFilesTest::linkAtPathIsReplaced()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString cache = home.filePath(u"cache"_s);
    const QString precious = home.filePath(u"precious.txt"_s);
    writeFile(precious, "kept as it is\n");
    QVERIFY(QDir().mkpath(cache));
    const QString file = zendrix::auditCacheFile(cache, "key", u"/roms"_s);
    QVERIFY(QFile::link(precious, file));

    QVERIFY(zendrix::writeAuditCache(cache, "key", u"/roms"_s, someVerdicts(3)));
    QCOMPARE(contentsOf(precious), "kept as it is\n"_ba);
    QVERIFY(!QFileInfo(file).isSymLink());
    QCOMPARE(zendrix::readAuditCache(cache, "key", u"/roms"_s), someVerdicts(3));

    // The titles' file the same way.
    const AdapterRoute route{home.filePath(u"zendrix-mame"_s), {}, u"ZENDRIX_MAME"_s};
    const QString titles = zendrix::titlesCacheFile(cache, route);
    QVERIFY(QFile::link(precious, titles));
    QVERIFY(zendrix::writeTitlesCache(cache, route, "key",
                                      MachineTitles::fromListing("pong\tPong (Rev E)\n")));
    QCOMPARE(contentsOf(precious), "kept as it is\n"_ba);
    QVERIFY(!QFileInfo(titles).isSymLink());
}

void CacheFilesTest::folderIsPrivate_data()
{
    QTest::addColumn<int>("existing");
    QTest::newRow("made, with the folder above it") << -1;
    QTest::newRow("there already, open to all") << 0755;
    QTest::newRow("there already, private") << 0700;
}

// The cache folder ends 0700 whatever it was; the files in it are the owner's alone.
void CacheFilesTest::folderIsPrivate()
{
    QFETCH(int, existing);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString cache = home.filePath(u"dot-cache/zendrix"_s);
    if (existing >= 0) {
        QVERIFY(QDir().mkpath(cache));
        QCOMPARE(::chmod(cache.toLocal8Bit().constData(), mode_t(existing)), 0);
    }
    QVERIFY(zendrix::writeAuditCache(cache, "key", u"/roms"_s, someVerdicts(1)));
    struct stat status = {};
    QCOMPARE(::stat(cache.toLocal8Bit().constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), 0700);
    const QString file = zendrix::auditCacheFile(cache, "key", u"/roms"_s);
    QCOMPARE(::stat(file.toLocal8Bit().constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), 0600);
    if (existing < 0) {
        QCOMPARE(::stat(home.filePath(u"dot-cache"_s).toLocal8Bit().constData(), &status), 0);
        QCOMPARE(int(status.st_mode & 07777), 0700);
    }
}

QTEST_GUILESS_MAIN(CacheFilesTest)
#include "tst_cache_files.moc"
