// SPDX-License-Identifier: GPL-3.0-or-later
// Times the audit of a ROM folder: 2,000 archives named after real machines (empty files, junk,
// ZIPs of one wrong file, valid empty ZIPs), from the folder shown to every verdict in, against
// the emulator's -verifyroms of the same names in one call with the same search path, side by
// side in each round; then an open of the folder with every verdict from the cache against the
// same open without an emulator picked, and against its floor, one read of the folder and one
// fstatat() a file; and the bytes the cache takes a file beyond its name. Then 20,000 archives:
// zendrix-mame --audit alone, given the first screen's names as a batch and then the others,
// against one -verifyroms of the same names: when the first screen is told, the longest gap
// between two verdicts, the adapter's own peak memory (its emulator calls are processes of their
// own), wall and CPU time of all its processes. Medians, wall and CPU time. Prints its figures,
// the summary lines last, and exits 0; it checks nothing. With `--cached-open [ROUNDS]`, only the
// cached open, after one audit that fills the cache: ROUNDS opens of each kind (7 unless given),
// to profile or compare it alone.

#include "app/rom_audit.h"
#include "browse/file_list.h"
#include "browse/work_queue.h"
#include "machines/caches.h"
#include "names/name_codec.h"
#include "timing.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace zendrix;
using zendrix::bench::median;
using zendrix::bench::timed;
using zendrix::bench::Timing;

namespace {

const QString realEmulator = u"/usr/games/mame"_s;
constexpr int fileCount = 2000;
constexpr int largeCount = 20000;
// The rows of the ROM list on screen at the window's size.
constexpr int firstScreen = 23;
constexpr int rounds = 3;
// The ROM list as the window has it: filebrowser 2175 x 4350 twips, at 15 twips a pixel.
constexpr QSize fileListSize(145, 290);

Timing medianOf(const std::vector<Timing>& timings)
{
    std::vector<double> walls;
    std::vector<double> cpus;
    for (const Timing& timing : timings) {
        walls.push_back(timing.wall);
        cpus.push_back(timing.cpu);
    }
    return {median(walls), median(cpus)};
}

QByteArray run(const QStringList& arguments)
{
    QProcess emulator;
    emulator.setStandardInputFile(QProcess::nullDevice());
    emulator.start(realEmulator, arguments);
    emulator.waitForFinished(-1);
    return emulator.readAllStandardOutput();
}

// A ZIP of one stored file, "wrong.bin" holding "x" (CRC-32 8cdc1683).
QByteArray zipOfOneWrongFile()
{
    QByteArray zip;
    const auto append = [&zip](quint32 value, int size) {
        for (int byte = 0; byte < size; ++byte)
            zip.append(char((value >> (8 * byte)) & 0xFF));
    };
    const QByteArray name("wrong.bin");
    const auto fields = [&] {
        append(10, 2);
        append(0, 2);
        append(0, 2);
        append(0, 4);
        append(0x8cdc1683, 4);
        append(1, 4);
        append(1, 4);
        append(quint32(name.size()), 2);
        append(0, 2);
    };
    append(0x04034b50, 4);
    fields();
    zip += name + 'x';
    const auto central = quint32(zip.size());
    append(0x02014b50, 4);
    append(20, 2);
    fields();
    append(0, 2);
    append(0, 2);
    append(0, 2);
    append(0, 4);
    append(0, 4);
    zip += name;
    const auto centralSize = quint32(zip.size()) - central;
    append(0x06054b50, 4);
    append(0, 4);
    append(1, 2);
    append(1, 2);
    append(centralSize, 4);
    append(central, 4);
    append(0, 2);
    return zip;
}

// The ROM list at the window's size with the window's audit of it, the route picked.
struct AuditedList
{
    AuditedList(const AdapterRoute& route, const QString& cache)
        // The window's own limits, as the program runs with them.
        : audit(&list, &work, startRequest, cache, nullptr, auditAnswerLimit, auditStopGrace)
    {
        list.resize(fileListSize);
        audit.setRoute(route);
        waitUntilDone();
    }

    // Waits for the audit to have every verdict of the folder shown in.
    void waitUntilDone()
    {
        QEventLoop loop;
        while (!(audit.isDone() && work.isSettled()))
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    }

    WorkQueue work{3};
    FileList list;
    RomAudit audit;
};

// Writes `count` archives named after `names` into `folder`: one in four each empty, junk, one
// wrong file, an empty ZIP.
qint64 writeArchives(const QString& folder, const QStringList& names, qsizetype count)
{
    const QByteArray emptyZip = QByteArray("PK\x05\x06") + QByteArray(18, '\0');
    const QByteArray wrongZip = zipOfOneWrongFile();
    qint64 nameBytes = 0;
    QDir().mkpath(folder);
    for (qsizetype index = 0; index < std::min(count, names.size()); ++index) {
        const QString file = names[index] + u".zip"_s;
        nameBytes += file.size();
        QFile archive(QDir(folder).filePath(file));
        archive.open(QIODevice::WriteOnly);
        archive.write(index % 4 == 0   ? QByteArray()
                      : index % 4 == 1 ? QByteArray("not an archive\n")
                      : index % 4 == 2 ? wrongZip
                                       : emptyZip);
    }
    return nameBytes;
}

// The floor of an open: one read of the folder and one fstatat() of each of its files.
void readFolderFloor(const QString& folder)
{
    DIR* directory = opendir(QFile::encodeName(folder).constData());
    if (directory == nullptr)
        return;
    struct stat status = {};
    while (const dirent* entry = readdir(directory))
        fstatat(dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW);
    closedir(directory);
}

// One run of zendrix-mame --audit alone over `names`, the first screen's first.
struct AdapterRun
{
    Timing timing;
    double firstScreen = 0;
    double longestSilence = 0;
    double peakMegabytes = 0;
    int told = 0;
    int notChecked = 0;
};

AdapterRun runAdapter(const QString& roms, const QStringList& names)
{
    AdapterRun run;
    QProcess adapter;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ZENDRIX_MAME"_s, realEmulator);
    environment.insert(u"ZENDRIX_ROM_FOLDER"_s, roms);
    adapter.setProcessEnvironment(environment);
    QByteArray input;
    for (qsizetype index = 0; index < names.size(); ++index) {
        input += names[index].toLatin1() + '\n';
        if (index + 1 == firstScreen || index + 1 == names.size())
            input += '\n';
    }
    QSet<QByteArray> firstNames;
    for (qsizetype index = 0; index < std::min<qsizetype>(firstScreen, names.size()); ++index)
        firstNames.insert(names[index].toLatin1());
    run.timing = timed([&] {
        QElapsedTimer clock;
        clock.start();
        adapter.start(QString::fromUtf8(ZENDRIX_MAME_ADAPTER), {u"--audit"_s});
        adapter.waitForStarted(-1);
        adapter.write(input);
        QByteArray pending;
        double last = 0;
        int firstLeft = int(firstNames.size());
        while (run.told < names.size() && adapter.state() == QProcess::Running) {
            if (!adapter.waitForReadyRead(60'000))
                break;
            pending += adapter.readAllStandardOutput();
            const double now = double(clock.nsecsElapsed()) / 1e9;
            for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                const QByteArray name = line.left(line.lastIndexOf('\t'));
                ++run.told;
                run.notChecked += line.contains("\tNot checked") ? 1 : 0;
                if (firstNames.contains(name) && --firstLeft == 0)
                    run.firstScreen = now;
            }
            run.longestSilence = std::max(run.longestSilence, now - last);
            last = now;
        }
        QFile status(u"/proc/%1/status"_s.arg(adapter.processId()));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& field : status.readAll().split('\n'))
                if (field.startsWith("VmHWM:"))
                    run.peakMegabytes =
                        field.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        adapter.closeWriteChannel();
        adapter.waitForFinished(-1);
    });
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool cachedOpenOnly = arguments.value(1) == u"--cached-open"_s;
    const int openRounds =
        cachedOpenOnly ? std::max(1, arguments.value(2, u"7"_s).toInt()) : 2 * rounds + 1;
    if (!QFileInfo(realEmulator).isExecutable()) {
        std::printf("audit_bench: the emulator is not installed at %s; nothing measured\n",
                    qPrintable(realEmulator));
        return 0;
    }
    QTemporaryDir scratch;
    const QString home = scratch.filePath(u"home"_s);
    const QString roms = scratch.filePath(u"roms"_s);
    QDir().mkpath(home);
    QDir().mkpath(roms);
    // The emulator's own folders under a home of nothing else.
    qputenv("HOME", QFile::encodeName(home));

    QStringList names;
    for (const QByteArray& line : run({u"-listfull"_s}).split('\n').mid(1)) {
        const QByteArray name = line.left(line.indexOf(' '));
        if (!name.isEmpty() && names.size() < largeCount)
            names.append(QString::fromLatin1(name));
    }
    const QStringList allNames = names;
    names = names.mid(0, fileCount);
    const qint64 nameBytes = writeArchives(roms, names, fileCount);
    const QString largeRoms = scratch.filePath(u"roms20k"_s);
    if (!cachedOpenOnly)
        writeArchives(largeRoms, allNames, largeCount);
    // The search path a game gets: the ROM folder, then the emulator's own.
    QString configured;
    for (const QByteArray& line : run({u"-showconfig"_s}).split('\n'))
        if (line.startsWith("rompath "))
            configured = QString::fromUtf8(line.mid(8).trimmed()).replace(u"$HOME"_s, home);
    const QString searchPath = roms + u';' + configured;
    const AdapterRoute route{QString::fromUtf8(ZENDRIX_MAME_ADAPTER), realEmulator,
                             u"ZENDRIX_MAME"_s};

    std::vector<Timing> verifyroms;
    std::vector<Timing> audits;
    QString cache;
    for (int round = 0; round < (cachedOpenOnly ? 1 : rounds); ++round) {
        verifyroms.push_back(timed([&] {
            run(QStringList{u"-rompath"_s, searchPath, u"-verifyroms"_s} + names);
        }));
        cache = scratch.filePath(u"cache%1"_s.arg(round));
        AuditedList audited(route, cache);
        const ShownFolder shown{roms, readFolder(roms)};
        audits.push_back(timed([&] {
            audited.list.showFolder(shown);
            audited.waitUntilDone();
        }));
        std::printf("round %d: -verifyroms %.0f ms (CPU %.0f ms), audit from shown to every "
                    "verdict %.0f ms (CPU %.0f ms)\n",
                    round + 1, verifyroms.back().wall, verifyroms.back().cpu, audits.back().wall,
                    audits.back().cpu);
    }

    // Opens of the folder: read and shown, with every verdict from the cache, and without an
    // emulator picked.
    std::vector<Timing> cachedOpens;
    std::vector<Timing> plainOpens;
    std::vector<Timing> floors;
    for (int round = 0; round < openRounds; ++round) {
        {
            WorkQueue work(3);
            FileList list;
            list.resize(fileListSize);
            plainOpens.push_back(timed([&] {
                list.showFolder({roms, readFolder(roms)});
                QCoreApplication::processEvents();
            }));
        }
        floors.push_back(timed([&] { readFolderFloor(roms); }));
        AuditedList audited(route, cache);
        cachedOpens.push_back(timed([&] {
            audited.list.showFolder({roms, readFolder(roms)});
            audited.waitUntilDone();
        }));
    }

    if (cachedOpenOnly) {
        const Timing cachedOpen = medianOf(cachedOpens);
        const Timing plainOpen = medianOf(plainOpens);
        const Timing floor = medianOf(floors);
        std::printf("median of %d: open with every verdict from the cache %.2f ms (CPU %.2f ms), "
                    "without an emulator picked %.2f ms (CPU %.2f ms), floor %.2f ms (CPU %.2f "
                    "ms)\n",
                    openRounds, cachedOpen.wall, cachedOpen.cpu, plainOpen.wall, plainOpen.cpu,
                    floor.wall, floor.cpu);
        std::printf("ratio cached-open-to-floor: %.3f\n", cachedOpen.wall / floor.wall);
        return 0;
    }

    // 20,000 names: the adapter alone against one -verifyroms, side by side in each round.
    const QString largeSearchPath = largeRoms + u';' + configured;
    std::vector<Timing> largeVerifies;
    std::vector<AdapterRun> largeRuns;
    for (int round = 0; round < rounds; ++round) {
        largeVerifies.push_back(timed([&] {
            run(QStringList{u"-rompath"_s, largeSearchPath, u"-verifyroms"_s} + allNames);
        }));
        largeRuns.push_back(runAdapter(largeRoms, allNames));
        const AdapterRun& last = largeRuns.back();
        std::printf("20k round %d: -verifyroms %.0f ms (CPU %.0f ms), zendrix-mame --audit %.0f ms "
                    "(CPU %.0f ms), %d told, %d not checked, first screen %.2f s, longest "
                    "silence %.2f s, peak %.1f MB\n",
                    round + 1, largeVerifies.back().wall, largeVerifies.back().cpu,
                    last.timing.wall, last.timing.cpu, last.told, last.notChecked, last.firstScreen,
                    last.longestSilence, last.peakMegabytes);
    }
    const auto medianBy = [&](auto field) {
        std::vector<double> values;
        for (const AdapterRun& one : largeRuns)
            values.push_back(field(one));
        return median(values);
    };
    const Timing largeVerify = medianOf(largeVerifies);
    const double largeWall = medianBy([](const AdapterRun& one) { return one.timing.wall; });
    const double largeCpu = medianBy([](const AdapterRun& one) { return one.timing.cpu; });
    const double firstScreenSeconds =
        medianBy([](const AdapterRun& one) { return one.firstScreen; });
    const double longestSilence =
        medianBy([](const AdapterRun& one) { return one.longestSilence; });
    const double peak = medianBy([](const AdapterRun& one) { return one.peakMegabytes; });

    const QStringList cacheFiles = QDir(cache).entryList(QDir::Files);
    qint64 cacheBytes = 0;
    for (const QString& file : cacheFiles)
        cacheBytes += QFileInfo(QDir(cache).filePath(file)).size();

    const Timing verify = medianOf(verifyroms);
    const Timing audit = medianOf(audits);
    const Timing cachedOpen = medianOf(cachedOpens);
    const Timing plainOpen = medianOf(plainOpens);
    const Timing floor = medianOf(floors);
    std::printf("files: %d archives named after machines, one in four each empty, junk, one "
                "wrong file, an empty ZIP\n",
                int(names.size()));
    std::printf("median -verifyroms in one call: %.1f ms (CPU %.1f ms)\n", verify.wall, verify.cpu);
    std::printf("median audit, folder shown to every verdict in: %.1f ms (CPU %.1f ms)\n",
                audit.wall, audit.cpu);
    std::printf("median open with every verdict from the cache: %.2f ms (CPU %.2f ms)\n",
                cachedOpen.wall, cachedOpen.cpu);
    std::printf("median open without an emulator picked: %.2f ms (CPU %.2f ms)\n", plainOpen.wall,
                plainOpen.cpu);
    std::printf("cache: %lld bytes in %d file(s), the files' names %lld bytes\n",
                static_cast<long long>(cacheBytes), int(cacheFiles.size()),
                static_cast<long long>(nameBytes));
    std::printf("ratio audit-ready-to-verifyroms: %.3f\n", audit.wall / verify.wall);
    std::printf("ratio cached-open-to-open: %.3f\n", cachedOpen.wall / plainOpen.wall);
    std::printf("median floor of an open, one folder read and one fstatat a file: %.2f ms (CPU "
                "%.2f ms)\n",
                floor.wall, floor.cpu);
    std::printf("20k: median -verifyroms in one call %.1f ms (CPU %.1f ms), zendrix-mame --audit "
                "%.1f ms (CPU %.1f ms, all its processes)\n",
                largeVerify.wall, largeVerify.cpu, largeWall, largeCpu);
    std::printf("first-screen and longest-silence are the adapter's own, read from its output; the "
                "window adds its own hand-over\n");
    std::printf("bytes-per-file cache: %.1f\n",
                double(cacheBytes - nameBytes) / double(std::max<qsizetype>(names.size(), 1)));
    std::printf("ratio audit-20k-to-verifyroms: %.3f\n", largeWall / largeVerify.wall);
    std::printf("ratio audit-20k-cpu-to-verifyroms: %.3f\n", largeCpu / largeVerify.cpu);
    std::printf("s first-screen-20k: %.3f\n", firstScreenSeconds);
    std::printf("s longest-silence-20k: %.3f\n", longestSilence);
    std::printf("MB adapter-peak-20k: %.1f\n", peak);
    std::printf("ratio cached-open-to-floor: %.3f\n", cachedOpen.wall / floor.wall);
    return 0;
}
