// SPDX-License-Identifier: GPL-3.0-or-later
// Weighs the caches' hand-written framing (machines/caches.h) against QDataStream with a
// version: a verdicts file of 20,000 ROM files and a titles file of 45,000 machines, each made
// both ways and read back side by side in each round: the file's size, and the median wall and
// CPU time of its read (parse and inflate, from the bytes in memory). QDataStream is tried two
// ways: framing only (version, key, folder, then the same packed body) and records throughout
// (each file's or machine's fields as its own stream values); the framing alone is read with
// qUncompress() and without parsing the body, so its read time is less than a whole read. Prints
// its figures and exits 0; it checks nothing.

#include "machines/caches.h"
#include "machines/machine_titles.h"
#include "timing.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace zendrix;
using zendrix::bench::median;
using zendrix::bench::timed;
using zendrix::bench::Timing;

namespace {

constexpr int rounds = 21;
constexpr int verdictCount = 20000;
constexpr int titleCount = 45000;
constexpr quint32 magic = 0x5a445843;
constexpr quint16 version = 3;
const QByteArray key = "/usr/lib/zendrix/zendrix-mame\0"
                       "12345\0"
                       "1700000000123456789"_ba;
const QString folder = u"/home/player/roms"_s;

QList<CachedFile> someFiles()
{
    QList<CachedFile> files;
    for (int index = 0; index < verdictCount; ++index) {
        const QByteArray machine = "set" + QByteArray::number(index * 7919 % 100000);
        const QString name = QString::fromLatin1(machine);
        QString verdict;
        switch (index % 4) {
        case 0:
            verdict = u"Ready"_s;
            break;
        case 1:
            verdict = u"Unreadable: %1.zip is not a readable ZIP archive."_s.arg(name);
            break;
        case 2:
            verdict = u"Incomplete: 15 files the game needs are missing or wrong: a.bin (wrong "
                      "checksum), b.bin (missing from %1.zip), c.bin (missing from %1.zip) and 12 "
                      "others."_s.arg(name);
            break;
        default:
            verdict = u"Unknown: the emulator knows no such game."_s;
        }
        files.append({machine + ".zip",
                      {{qint64(index % 3 == 0 ? 0 : 15 + index % 200),
                        1'700'000'000'000'000'000 + qint64(index) * 1'000'003},
                       verdict}});
    }
    return files;
}

QByteArray someListing()
{
    QByteArray listing;
    for (int index = 0; index < titleCount; ++index)
        listing += "m" + QByteArray::number(index) + "\tMachine number " +
                   QByteArray::number(index) + " (Maker " + QByteArray::number(index % 97) +
                   ", 19" + QByteArray::number(70 + index % 30) + ")\n";
    return listing;
}

void writeHead(QDataStream& out)
{
    out << magic << version;
    out.setVersion(QDataStream::Qt_6_4);
}

bool readHead(QDataStream& in)
{
    quint32 readMagic = 0;
    quint16 readVersion = 0;
    in >> readMagic >> readVersion;
    in.setVersion(QDataStream::Qt_6_4);
    return readMagic == magic && readVersion == version;
}

// Framing only: the same packed body as the hand-written file.
QByteArray framedVerdicts(const QByteArray& handWritten)
{
    // The packed body is what follows the hand-written head and its two fields.
    const QByteArray head = "zendrix audit cache 2\n"_ba + QByteArray::number(key.size()) + ':' +
                            key + QByteArray::number(folder.toUtf8().size()) + ':' +
                            folder.toUtf8();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    writeHead(out);
    out << key << folder.toUtf8() << handWritten.sliced(head.size());
    return bytes;
}

std::optional<QByteArray> readFramedVerdicts(const QByteArray& bytes)
{
    QDataStream in(bytes);
    QByteArray readKey;
    QByteArray readFolder;
    QByteArray packed;
    if (!readHead(in))
        return std::nullopt;
    in >> readKey >> readFolder >> packed;
    if (in.status() != QDataStream::Ok || readKey != key || readFolder != folder.toUtf8())
        return std::nullopt;
    return qUncompress(packed);
}

// Records throughout: the count, the verdicts' texts, then each file's fields.
QByteArray streamedVerdicts(const QList<CachedFile>& files)
{
    QList<QString> texts;
    QHash<QString, qint32> placeOf;
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        QByteArray records;
        QDataStream each(&records, QIODevice::WriteOnly);
        each.setVersion(QDataStream::Qt_6_4);
        for (const CachedFile& file : files) {
            auto place = placeOf.constFind(file.kept.verdict);
            if (place == placeOf.cend()) {
                place = placeOf.insert(file.kept.verdict, qint32(texts.size()));
                texts.append(file.kept.verdict);
            }
            each << file.name << file.kept.stamp.size << file.kept.stamp.modified << *place;
        }
        out << qint32(files.size()) << texts;
        out.writeRawData(records.constData(), int(records.size()));
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    writeHead(out);
    out << key << folder.toUtf8() << qCompress(body, 9);
    return bytes;
}

struct StreamedFile
{
    QByteArray name;
    FileStamp stamp;
    qint32 verdict = 0;
};

qsizetype readStreamedVerdicts(const QByteArray& bytes)
{
    QDataStream in(bytes);
    QByteArray readKey;
    QByteArray readFolder;
    QByteArray packed;
    if (!readHead(in))
        return -1;
    in >> readKey >> readFolder >> packed;
    if (in.status() != QDataStream::Ok || readKey != key || readFolder != folder.toUtf8())
        return -1;
    const QByteArray body = qUncompress(packed);
    QDataStream records(body);
    records.setVersion(QDataStream::Qt_6_4);
    qint32 count = 0;
    QList<QString> texts;
    records >> count >> texts;
    std::vector<StreamedFile> files;
    files.reserve(std::size_t(std::max(0, count)));
    for (qint32 index = 0; index < count && records.status() == QDataStream::Ok; ++index) {
        StreamedFile file;
        records >> file.name >> file.stamp.size >> file.stamp.modified >> file.verdict;
        files.push_back(std::move(file));
    }
    return records.status() == QDataStream::Ok ? qsizetype(files.size()) : -1;
}

QByteArray framedTitles(const QByteArray& listing)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    writeHead(out);
    out << key << qint32(titleCount) << qCompress(listing, 9);
    return bytes;
}

qsizetype readFramedTitles(const QByteArray& bytes)
{
    QDataStream in(bytes);
    QByteArray readKey;
    qint32 count = 0;
    QByteArray packed;
    if (!readHead(in))
        return -1;
    in >> readKey >> count >> packed;
    if (in.status() != QDataStream::Ok || readKey != key)
        return -1;
    return MachineTitles::fromListing(qUncompress(packed)).size();
}

QByteArray streamedTitles(const QByteArray& listing)
{
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << qint32(titleCount);
        for (const QByteArray& line : listing.split('\n')) {
            const qsizetype tab = line.indexOf('\t');
            if (tab > 0)
                out << line.first(tab) << QString::fromUtf8(line.sliced(tab + 1));
        }
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    writeHead(out);
    out << key << qCompress(body, 9);
    return bytes;
}

qsizetype readStreamedTitles(const QByteArray& bytes)
{
    QDataStream in(bytes);
    QByteArray readKey;
    QByteArray packed;
    if (!readHead(in))
        return -1;
    in >> readKey >> packed;
    const QByteArray body = qUncompress(packed);
    QDataStream records(body);
    records.setVersion(QDataStream::Qt_6_4);
    qint32 count = 0;
    records >> count;
    // Built back into the store's own lines, which is what the titles are kept as.
    QByteArray listing;
    for (qint32 index = 0; index < count && records.status() == QDataStream::Ok; ++index) {
        QByteArray name;
        QString title;
        records >> name >> title;
        listing += name + '\t' + title.toUtf8() + '\n';
    }
    return MachineTitles::fromListing(listing).size();
}

struct Way
{
    const char* name;
    QByteArray bytes;
    std::function<qsizetype(const QByteArray&)> read;
    std::vector<Timing> timings = {};
    qsizetype read_count = 0;
};

void measure(const char* what, std::vector<Way>& ways)
{
    // Each round starts with another way, and each read is timed after one untimed of the same
    // way: what the way before left in the allocator changed a read's time by a third.
    for (int round = 0; round < rounds; ++round)
        for (std::size_t step = 0; step < ways.size(); ++step) {
            Way& way = ways[(std::size_t(round) + step) % ways.size()];
            way.read(way.bytes);
            way.timings.push_back(timed([&] { way.read_count = way.read(way.bytes); }));
        }
    for (Way& way : ways) {
        std::vector<double> walls;
        std::vector<double> cpus;
        for (const Timing& timing : way.timings) {
            walls.push_back(timing.wall);
            cpus.push_back(timing.cpu);
        }
        std::printf("%s, %s: %lld bytes, read in %.3f ms (CPU %.3f ms), %lld read\n", what,
                    way.name, static_cast<long long>(way.bytes.size()), median(walls), median(cpus),
                    static_cast<long long>(way.read_count));
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QList<CachedFile> files = someFiles();
    const QByteArray handVerdicts = formatAuditCache(key, folder, files);
    std::vector<Way> verdictWays{
        {"hand-written", handVerdicts,
         [](const QByteArray& bytes) {
             const auto kept = parseKeptVerdicts(bytes, key, folder);
             return kept ? kept->size() : -1;
         }},
        {"QDataStream framing, same body", framedVerdicts(handVerdicts),
         [](const QByteArray& bytes) {
             const std::optional<QByteArray> body = readFramedVerdicts(bytes);
             return body ? body->size() : -1;
         }},
        {"QDataStream records", streamedVerdicts(files), readStreamedVerdicts},
    };
    measure("verdicts, 20,000 files", verdictWays);
    // The heads alone: the hand-written one is read up to the emulator's key, which differs.
    std::vector<Way> headWays{
        {"hand-written head", handVerdicts,
         [](const QByteArray& bytes) {
             return parseKeptVerdicts(bytes, "another", folder) ? 1 : 0;
         }},
        {"QDataStream head", framedVerdicts(handVerdicts),
         [](const QByteArray& bytes) {
             QDataStream in(bytes);
             QByteArray readKey;
             QByteArray readFolder;
             if (!readHead(in))
                 return 0;
             in >> readKey >> readFolder;
             return readKey == "another" ? 1 : 0;
         }},
    };
    measure("verdicts' head alone", headWays);

    const QByteArray listing = someListing();
    const MachineTitles titles = MachineTitles::fromListing(listing);
    std::vector<Way> titleWays{
        {"hand-written", formatTitlesCache(key, titles),
         [](const QByteArray& bytes) {
             const auto read = parseTitlesCache(bytes, key);
             return read ? read->size() : -1;
         }},
        {"QDataStream framing, same body", framedTitles(titles.listing().toByteArray()),
         readFramedTitles},
        {"QDataStream records", streamedTitles(titles.listing().toByteArray()), readStreamedTitles},
    };
    measure("titles, 45,000 machines", titleWays);
    return 0;
}
