// SPDX-License-Identifier: GPL-3.0-or-later
// Times the open of a browser group (its folder list and file list, until both have painted) on
// folders of 100,000 and 1,000,000 entries against the floor, one getdents64 pass over the same
// folder, side by side in each round on a warm cache; medians. Also the start-up of a window's
// two groups in such a folder, the memory the lists keep, and the natural sort alone against
// QCollatorSortKey. Prints its figures, the summary lines last, and exits 0; it checks nothing.

#include "browse/browser_group.h"
#include "browse/directory_list.h"
#include "browse/drive_list.h"
#include "browse/file_list.h"
#include "browse/folder_reading.h"
#include "names/name_codec.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace zendrix;

namespace {

// The ROM group's lists as the window has them: dirbrowser 2055 x 3855 twips, filebrowser
// 2175 x 4350, at 15 twips a pixel.
constexpr QSize folderListSize(137, 257);
constexpr QSize fileListSize(145, 290);
constexpr QSize groupSize(folderListSize.width() + fileListSize.width() + 10, 330);

// Bytes the program holds on the heap, from every malloc arena, mapped blocks included.
double heapBytes()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double millisecondsOf(const std::function<void()>& run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Names in the manner of a ROM folder: short names with and without numbers, numbered sets,
// mixed case and spaces, a few accented, most of them zip archives.
QStringList romNames(int count, std::mt19937& random)
{
    static const char* const syllables[] = {"pac", "gal",  "ax",  "sf", "ms",   "lug", "don",
                                            "key", "kong", "ro",  "bo", "tron", "mk",  "xe",
                                            "vi",  "ous",  "ast", "er", "oid",  "ga"};
    static const char* const extensions[] = {".zip", ".zip", ".zip", ".7z", ".chd"};
    std::uniform_int_distribution<int> syllable(0, 19);
    std::uniform_int_distribution<int> syllableCount(1, 4);
    std::uniform_int_distribution<int> kind(0, 19);
    std::uniform_int_distribution<int> number(1, 99999);
    std::uniform_int_distribution<int> extension(0, 4);
    QSet<QString> names;
    names.reserve(count);
    while (names.size() < count) {
        QString name;
        for (int i = syllableCount(random); i > 0; --i)
            name += QString::fromLatin1(syllables[syllable(random)]);
        const int shape = kind(random);
        if (shape < 8)
            name += QString::number(number(random) % 100);
        else if (shape < 12)
            name = u"game"_s + QString::number(number(random));
        else if (shape < 14)
            name = name.toUpper() + u" (Rev "_s + QString::number(number(random) % 10) + u')';
        else if (shape == 14)
            name = u"Élan "_s + name;
        names.insert(name + QString::fromLatin1(extensions[extension(random)]));
    }
    return QStringList(names.begin(), names.end());
}

void touch(const QByteArray& path)
{
    const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor >= 0)
        ::close(descriptor);
}

// `count` entries: a tenth of them subfolders, one in a hundred a dot-file, one in five hundred
// each a link to a file, a link to a folder and a broken link, and a fifo; the rest plain files.
// So the filters do their real work, each link costing a stat.
void makeFolder(const QString& folder, int count)
{
    std::mt19937 random(1984);
    const QStringList names = romNames(count, random);
    const QByteArray base = encodeName(folder) + '/';
    QDir().mkpath(folder);
    const auto path = [&](const QByteArray& name) {
        return QByteArray(base + name);
    };
    int at = 0;
    const auto next = [&] {
        return encodeName(names[at++]);
    };
    for (int i = 0; i < count / 10; ++i)
        ::mkdir(path(next()).constData(), 0755);
    for (int i = 0; i < count / 500; ++i) {
        ::symlink(encodeName(names[i]).constData(), path("folder link " + next()).constData());
        ::symlink(encodeName(names[count - 1 - i]).constData(),
                  path("link to " + next()).constData());
        ::symlink("no such file", path("broken " + next()).constData());
    }
    for (int i = 0; i < count / 100; ++i)
        touch(path('.' + next()));
    ::mkfifo(path("a fifo").constData(), 0644);
    ++at;
    while (at < count)
        touch(path(next()));
}

// The floor: one pass of the system call that reads a folder, over a buffer as large as the
// browser's.
int getdentsPass(const QByteArray& folder)
{
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    static char buffer[256 * 1024];
    int entries = 0;
    for (ssize_t filled; (filled = ::getdents64(descriptor, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < filled; ++entries)
            at += reinterpret_cast<const dirent64*>(buffer + at)->d_reclen;
    }
    ::close(descriptor);
    return entries;
}

// One browser group as the main window has it, on the machine's drives.
struct Group
{
    explicit Group(QWidget* window, const ShownFolder& start, int left = 0)
        : drives(new DriveList(window)), folders(new DirectoryList(window)),
          files(new FileList(window)),
          group(new BrowserGroup(drives, folders, files, start, window))
    {
        drives->setGeometry(left, 0, folderListSize.width(), 21);
        folders->setGeometry(QRect(QPoint(left, 30), folderListSize));
        files->setGeometry(QRect(QPoint(left + folderListSize.width() + 10, 30), fileListSize));
    }

    void paint()
    {
        QCoreApplication::processEvents();
        folders->viewport()->repaint();
        files->viewport()->repaint();
    }

    DriveList* drives;
    DirectoryList* folders;
    FileList* files;
    BrowserGroup* group;
};

struct Figures
{
    double floor = 0;
    double open = 0;
    double openRatio = 0;
    double startUp = 0;
    double bytesPerName = 0;
    qsizetype listed = 0;
};

Figures measureFolder(const QString& folder, int rounds)
{
    const QByteArray folderBytes = encodeName(folder);
    const QString empty = folder + u"-empty"_s;
    QDir().mkpath(empty);
    Figures figures;

    QWidget window;
    window.resize(groupSize);
    Group group(&window, readStartFolder());
    window.show();
    group.folders->setPath(folder);
    group.paint();
    std::vector<double> floors;
    std::vector<double> opens;
    for (int round = 0; round < rounds; ++round) {
        floors.push_back(millisecondsOf([&] { getdentsPass(folderBytes); }));
        opens.push_back(millisecondsOf([&] {
            group.folders->setPath(folder);
            group.paint();
        }));
    }
    figures.floor = median(floors);
    figures.open = median(opens);
    // The machine may be busy: each round's open against the floor measured right before it.
    std::vector<double> ratios;
    for (size_t round = 0; round < opens.size(); ++round)
        ratios.push_back(opens[round] / floors[round]);
    figures.openRatio = median(ratios);

    // What the lists keep: the heap with the group on an empty folder and on this one.
    group.folders->setPath(empty);
    group.paint();
    const double before = heapBytes();
    group.folders->setPath(folder);
    group.paint();
    const double after = heapBytes();
    const FolderContents& contents = *group.folders->shown().reading.contents;
    double nameBytes = 0;
    for (const NameList* names : {&contents.folders, &contents.files}) {
        for (qsizetype row = 0; row < names->size(); ++row)
            nameBytes += double(names->bytesAt(row).size());
    }
    figures.listed = contents.folders.size() + contents.files.size();
    figures.bytesPerName = (after - before - nameBytes) / double(figures.listed);

    // Start-up: a window's two groups made on the folder, until their four lists have painted.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    std::vector<double> startRatios;
    for (int round = 0; round < rounds; ++round) {
        const double floor = millisecondsOf([&] { getdentsPass(folderBytes); });
        startRatios.push_back(millisecondsOf([&] {
                                  QWidget startWindow;
                                  startWindow.resize(2 * groupSize.width(), groupSize.height());
                                  const ShownFolder start = readStartFolder();
                                  Group emulator(&startWindow, start);
                                  Group roms(&startWindow, start, groupSize.width());
                                  startWindow.show();
                                  emulator.paint();
                                  roms.paint();
                              }) /
                              floor);
    }
    QDir::setCurrent(previous);
    figures.startUp = median(startRatios);
    return figures;
}

// The natural sort of the folder's file names alone, against QCollatorSortKey (en_US, numbers
// as numbers, case ignored) on the same names.
void measureSort(const QString& folder, int rounds)
{
    const FolderReading reading = readFolder(folder);
    const NameList& files = reading.contents->files;
    std::vector<double> ours;
    std::vector<double> collator;
    QStringList names;
    for (qsizetype row = 0; row < files.size(); ++row)
        names.append(files.nameAt(row));
    std::mt19937 random(7);
    std::shuffle(names.begin(), names.end(), random);
    std::vector<QByteArray> encoded;
    for (const QString& name : std::as_const(names))
        encoded.push_back(encodeName(name));
    QCollator english(QLocale(u"en_US"_s));
    english.setNumericMode(true);
    english.setCaseSensitivity(Qt::CaseInsensitive);
    for (int round = 0; round < rounds; ++round) {
        NameList unsorted;
        for (const QByteArray& name : encoded)
            unsorted.append(name.constData(), size_t(name.size()));
        ours.push_back(millisecondsOf([&] { unsorted.sortNaturally(); }));
        collator.push_back(millisecondsOf([&] {
            std::vector<QCollatorSortKey> keys;
            keys.reserve(size_t(names.size()));
            for (const QString& name : std::as_const(names))
                keys.push_back(english.sortKey(name));
            std::vector<int> order(keys.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = int(i);
            std::sort(order.begin(), order.end(),
                      [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
        }));
    }
    std::printf("  sort of %lld file names: ours %.1f ms, QCollatorSortKey (en_US) %.1f ms\n",
                static_cast<long long>(names.size()), median(ours), median(collator));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir base;
    std::printf("File list benchmark: medians, warm cache, the floor and the open side by side "
                "in each round; folder list %dx%d, file list %dx%d as in the window.\n",
                folderListSize.width(), folderListSize.height(), fileListSize.width(),
                fileListSize.height());

    struct Size
    {
        int count;
        const char* label;
        int rounds;
    };
    std::vector<std::pair<const char*, Figures>> results;
    std::vector<Size> sizes = {{100000, "100k", 15}, {1000000, "1M", 7}};
    // "file_list_bench 100k" measures one size alone, for a profiler.
    if (argc > 1) {
        sizes.erase(
            std::remove_if(sizes.begin(), sizes.end(),
                           [&](const Size& size) { return qstrcmp(size.label, argv[1]) != 0; }),
            sizes.end());
    }
    for (const Size& size : sizes) {
        const QString folder = base.filePath(u"entries-%1"_s.arg(size.count));
        makeFolder(folder, size.count);
        const Figures figures = measureFolder(folder, size.rounds);
        std::printf("\n%d entries (%lld listed)\n", size.count,
                    static_cast<long long>(figures.listed));
        std::printf("  one getdents64 pass (floor)   %8.1f ms\n", figures.floor);
        std::printf("  open of a group               %8.1f ms  %.2f x the floor (goal <= %.1f)\n",
                    figures.open, figures.openRatio, size.count > 100000 ? 2.0 : 1.6);
        std::printf("  start-up of two groups        %8.2f x the floor%s\n", figures.startUp,
                    size.count > 100000 ? "" : " (goal <= 2.5)");
        std::printf("  memory the lists keep         %8.1f bytes a name beyond its own (goal "
                    "<= 30)\n",
                    figures.bytesPerName);
        measureSort(folder, size.rounds);
        std::fflush(stdout);
        results.emplace_back(size.label, figures);
        QDir(folder).removeRecursively();
    }
    // The summary, last.
    std::printf("\n");
    for (const auto& [label, figures] : results)
        std::printf("ratio open-%s-to-floor: %.2f\n", label, figures.openRatio);
    for (const auto& [label, figures] : results) {
        if (qstrcmp(label, "1M") == 0)
            std::printf("bytes-per-name %s: %.1f\n", label, figures.bytesPerName);
    }
    return 0;
}
