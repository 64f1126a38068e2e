// SPDX-License-Identifier: GPL-3.0-or-later
// Times the machine titles: from the pick of the emulator in the window to the titles being ready
// in the ROM list, against the emulator's -listfull alone read to its end through a pipe, side by
// side in each round; the memory the titles of the real emulator's list keep; and the open of a
// 100,000-file ROM folder with titles against the same open without. Medians, wall and CPU time.
// Prints its figures, the summary line last, and exits 0; it checks nothing.

#include "app/main_window.h"
#include "browse/directory_list.h"
#include "browse/file_list.h"
#include "browse/uniform_list_view.h"
#include "machines/machine_titles.h"
#include "names/name_codec.h"
#include "timing.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace zendrix;
using zendrix::bench::median;
using zendrix::bench::timed;
using zendrix::bench::Timing;

namespace {

const QString realEmulator = u"/usr/games/mame"_s;

// The ROM list as the window has it: filebrowser 2175 x 4350 twips, at 15 twips a pixel.
constexpr QSize fileListSize(145, 290);

double heapBytes()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

// The reference: the emulator's list alone, read to its end as any reader of it must.
QByteArray readListFull()
{
    QProcess emulator;
    emulator.setStandardInputFile(QProcess::nullDevice());
    emulator.start(realEmulator, {u"-listfull"_s});
    emulator.waitForFinished(-1);
    return emulator.readAllStandardOutput();
}

QByteArray readAdapterListing(const QString& adapter)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ZENDRIX_MAME"_s, realEmulator);
    process.setProcessEnvironment(environment);
    process.start(adapter, {u"--titles"_s});
    process.waitForFinished(-1);
    return process.readAllStandardOutput();
}

void touch(const QByteArray& path)
{
    const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor >= 0)
        ::close(descriptor);
}

// `count` ROM files: every machine of the listing as NAME.zip, then NAME-N.zip of the same names
// (no machine) up to the count.
void makeRomFolder(const QString& folder, const QByteArray& listing, int count)
{
    QDir().mkpath(folder);
    const QByteArray base = encodeName(folder) + '/';
    std::vector<QByteArray> machines;
    for (const QByteArray& line : listing.split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0)
            machines.push_back(line.first(tab));
    }
    int made = 0;
    for (int round = 0; made < count; ++round) {
        for (const QByteArray& machine : machines) {
            if (made == count)
                break;
            touch(base + machine + (round ? '-' + QByteArray::number(round) : QByteArray()) +
                  ".zip");
            ++made;
        }
    }
}

struct PickFigures
{
    Timing listFull;
    Timing ready;
    double ratio = 0;
};

PickFigures measurePick(const QString& adapter, const QString& emulators, int rounds)
{
    PlatformServices services;
    services.showMessage = [](QWidget*, const QString&) {
    };
    services.startProcess = [](const ProgramStart&) {
        return zendrix::StartOutcome();
    };
    services.adapter = adapter;
    MainWindow window(services);
    window.show();
    auto* emulatorFolder = window.findChild<DirectoryList*>(u"mamedir"_s);
    auto* emulatorFiles = window.findChild<FileList*>(u"mameexec"_s);
    auto* roms = window.findChild<FileList*>(u"filebrowser"_s);
    emulatorFolder->setPath(emulators);
    // Folders are read off the window's thread: wait for the emulators' folder, and for the ROM
    // folder of the start, to be shown.
    while (emulatorFolder->isReading() || !roms->fileNames().contains(u"pong.zip"_s))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const auto rowOf = [](FileList* list, const QString& name) {
        return list->model()->index(int(list->fileNames().indexOf(name)), 0);
    };
    const QModelIndex pong = rowOf(roms, u"pong.zip"_s);

    std::vector<double> listWalls, listCpus, readyWalls, readyCpus, ratios;
    for (int round = 0; round < rounds; ++round) {
        const Timing alone = timed([] { readListFull(); });
        // Another program first, so that the pick of mame is a new one with no titles shown.
        emulatorFiles->setCurrentIndex(rowOf(emulatorFiles, u"other"_s));
        const Timing ready = timed([&] {
            emulatorFiles->setCurrentIndex(rowOf(emulatorFiles, u"mame"_s));
            // The row's verdict ("Checking" first) may come before its title.
            while (!pong.data(zendrix::UniformListView::TitleRole).toString().startsWith(u"Pong"_s))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        });
        listWalls.push_back(alone.wall);
        listCpus.push_back(alone.cpu);
        readyWalls.push_back(ready.wall);
        readyCpus.push_back(ready.cpu);
        ratios.push_back(ready.wall / alone.wall);
    }
    return {{median(listWalls), median(listCpus)},
            {median(readyWalls), median(readyCpus)},
            median(ratios)};
}

struct OpenFigures
{
    Timing without;
    Timing with;
    double ratio = 0;
};

// The ROM list opening the folder until it has painted, without titles and with them, side by
// side in each round.
OpenFigures measureOpen(const QString& folder, std::shared_ptr<const MachineTitles> titles,
                        int rounds)
{
    FileList list;
    list.resize(fileListSize);
    list.show();
    const auto open = [&] {
        list.showFolder({folder, readFolder(folder)});
        QCoreApplication::processEvents();
        list.viewport()->repaint();
    };
    open();
    std::vector<double> withoutWalls, withoutCpus, withWalls, withCpus, ratios;
    for (int round = 0; round < rounds; ++round) {
        list.setMachineTitles(nullptr);
        const Timing without = timed(open);
        list.setMachineTitles(titles);
        const Timing with = timed(open);
        withoutWalls.push_back(without.wall);
        withoutCpus.push_back(without.cpu);
        withWalls.push_back(with.wall);
        withCpus.push_back(with.cpu);
        ratios.push_back(with.wall / without.wall);
    }
    return {{median(withoutWalls), median(withoutCpus)},
            {median(withWalls), median(withCpus)},
            median(ratios)};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (!QFile::exists(realEmulator)) {
        std::printf("Titles benchmark: %s is not installed; nothing measured.\n",
                    qPrintable(realEmulator));
        return 0;
    }
    // The folder of the adapters: the build's, which holds zendrix-mame.
    const QString adapter = QFileInfo(QString::fromUtf8(ZENDRIX_MAME_ADAPTER)).path();
    QTemporaryDir base;
    // The window opens on the current folder: the ROM list shows pong.zip there. The emulator
    // folder holds a mame that leads to the real one, and another program to pick in between.
    const QString romFolder = base.filePath(u"roms"_s);
    const QString emulators = base.filePath(u"emulators"_s);
    QDir().mkpath(romFolder);
    QDir().mkpath(emulators);
    touch(encodeName(romFolder + u"/pong.zip"_s));
    QFile::link(realEmulator, emulators + u"/mame"_s);
    touch(encodeName(emulators + u"/other"_s));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(romFolder);

    std::printf("Titles benchmark: medians; wall time, and CPU time of this process and its "
                "children.\n");
    readListFull(); // a warm cache for both sides
    const PickFigures pick = measurePick(adapter, emulators, 9);
    QDir::setCurrent(previous);
    std::printf("\nFrom the pick of mame to the titles in the ROM list, against -listfull alone "
                "(9 rounds)\n");
    std::printf("  %s -listfull, read through a pipe  %7.1f ms wall  %7.1f ms CPU\n",
                qPrintable(realEmulator), pick.listFull.wall, pick.listFull.cpu);
    std::printf("  pick to titles ready                     %7.1f ms wall  %7.1f ms CPU  %.2f x "
                "(goal <= 1.2)\n",
                pick.ready.wall, pick.ready.cpu, pick.ratio);

    const QByteArray listing = readAdapterListing(adapter);
    const double before = heapBytes();
    auto titles = std::make_shared<const MachineTitles>(MachineTitles::fromListing(listing));
    const double kept = heapBytes() - before;
    std::vector<double> parses;
    for (int round = 0; round < 9; ++round)
        parses.push_back(timed([&] { MachineTitles::fromListing(listing); }).wall);
    std::printf("\nThe titles of the real emulator's list\n");
    std::printf("  %lld machines, %.2f MB of listing: %.2f MB stored, %.2f MB more on the heap "
                "(goal <= 4 MB)\n",
                static_cast<long long>(titles->size()), double(listing.size()) / 1e6,
                double(titles->storedBytes()) / 1e6, kept / 1e6);
    std::printf("  reading the listing into the store (on the window's thread) %.1f ms\n",
                median(parses));

    const QString bigFolder = base.filePath(u"roms-100k"_s);
    makeRomFolder(bigFolder, listing, 100000);
    const OpenFigures open = measureOpen(bigFolder, titles, 15);
    std::printf("\nThe ROM list opening 100,000 files, %lld of them machines, until painted "
                "(15 rounds)\n",
                static_cast<long long>(titles->size()));
    std::printf("  without titles  %7.1f ms wall  %7.1f ms CPU\n", open.without.wall,
                open.without.cpu);
    std::printf("  with titles     %7.1f ms wall  %7.1f ms CPU  %.2f x\n", open.with.wall,
                open.with.cpu, open.ratio);

    std::printf("\nratio open-100k-with-titles-to-without: %.2f\n", open.ratio);
    std::printf("ratio titles-ready-to-listfull: %.2f\n", pick.ratio);
    return 0;
}
