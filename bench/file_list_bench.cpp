// Times the file list on folders of 1,000, 10,000 and 100,000 files against three other ways of
// showing a folder's files: a bare readdir loop (the floor), the reference design (readdir, plain
// std::sort, QStringListModel, QListView with uniform item sizes) and QFileSystemModel, as Qt's
// file dialogs use it. Every design runs in turn in each round, on a warm cache; the figures are
// medians. Prints a table and exits 0; it checks nothing.

#include "browse/directory_list.h"
#include "browse/file_list.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QListView>
#include <QScrollBar>
#include <QSet>
#include <QStringListModel>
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

namespace {

constexpr QSize viewSize(300, 400);

// Bytes the program holds on the heap, from every malloc arena, mapped blocks included.
double heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Names in the manner of a ROM folder: short names with and without numbers, numbered sets,
// mixed case and spaces, most of them zip archives.
QStringList romNames(int count)
{
    static const char* const syllables[] = {"pac", "gal",  "ax",  "sf", "ms",   "lug", "don",
                                            "key", "kong", "ro",  "bo", "tron", "mk",  "xe",
                                            "vi",  "ous",  "ast", "er", "oid",  "ga"};
    static const char* const extensions[] = {".zip", ".zip", ".zip", ".7z", ".chd"};
    std::mt19937 random(1984);
    std::uniform_int_distribution<int> syllable(0, 19);
    std::uniform_int_distribution<int> syllableCount(1, 4);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> number(1, 99999);
    std::uniform_int_distribution<int> extension(0, 4);
    QSet<QString> names;
    while (names.size() < count) {
        QString name;
        for (int i = syllableCount(random); i > 0; --i)
            name += QString::fromLatin1(syllables[syllable(random)]);
        const int shape = kind(random);
        if (shape < 4)
            name += QString::number(number(random) % 100);
        else if (shape < 6)
            name = u"game"_s + QString::number(number(random));
        else if (shape == 6)
            name = name.toUpper() + u" (Rev "_s + QString::number(number(random) % 10) + u')';
        names.insert(name + QString::fromLatin1(extensions[extension(random)]));
    }
    return QStringList(names.begin(), names.end());
}

void makeFolderOfFiles(const QString& folder, int count)
{
    QDir().mkpath(folder);
    for (const QString& name : romNames(count)) {
        const int descriptor =
            ::open(QFile::encodeName(folder + u'/' + name).constData(), O_WRONLY | O_CREAT, 0644);
        if (descriptor >= 0)
            ::close(descriptor);
    }
}

void showAndPaint(QListView& view)
{
    // Runs the view's delayed layout, then paints it at once.
    QCoreApplication::processEvents();
    view.viewport()->repaint();
}

struct Sample
{
    double milliseconds = 0;
    double heapMegabytes = 0;
};

// Runs `load` between two heap readings and a timer; `view` is painted inside the timing.
template <typename Load> Sample measure(Load&& load)
{
    malloc_trim(0);
    const double heapBefore = heapBytes();
    QElapsedTimer timer;
    timer.start();
    load();
    Sample sample;
    sample.milliseconds = double(timer.nsecsElapsed()) / 1e6;
    sample.heapMegabytes = (heapBytes() - heapBefore) / 1e6;
    return sample;
}

int bareReaddirLoop(const QString& folder)
{
    int files = 0;
    DIR* entries = opendir(QFile::encodeName(folder).constData());
    if (entries == nullptr)
        return 0;
    while (const dirent* entry = readdir(entries)) {
        if (entry->d_type == DT_REG)
            ++files;
    }
    closedir(entries);
    return files;
}

struct Scrolling
{
    double jumpToEnd = 0;
    double pageMedian = 0;
    double pageSlowest = 0;
};

Scrolling measureScrolling(QListView& view)
{
    Scrolling scrolling;
    QElapsedTimer timer;
    timer.start();
    view.scrollToBottom();
    view.viewport()->repaint();
    scrolling.jumpToEnd = double(timer.nsecsElapsed()) / 1e6;
    view.scrollToTop();
    std::vector<double> pages;
    QScrollBar* bar = view.verticalScrollBar();
    for (int page = 0; page < 50 && bar->value() < bar->maximum(); ++page) {
        timer.restart();
        bar->setValue(bar->value() + bar->pageStep());
        view.viewport()->repaint();
        pages.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    if (!pages.empty()) {
        scrolling.pageMedian = median(pages);
        scrolling.pageSlowest = *std::max_element(pages.begin(), pages.end());
    }
    return scrolling;
}

struct Design
{
    const char* name;
    int rounds = 0;
    std::function<Sample(const QString& folder, int count)> run;
    std::vector<double> times = {};
    std::vector<double> heaps = {};
};

Sample runReference(const QString& folder, int)
{
    QListView view;
    QStringListModel model;
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(viewSize);
    view.show();
    return measure([&] {
        QStringList names;
        DIR* entries = opendir(QFile::encodeName(folder).constData());
        while (const dirent* entry = readdir(entries)) {
            if (entry->d_type == DT_REG)
                names.append(QFile::decodeName(entry->d_name));
        }
        closedir(entries);
        std::sort(names.begin(), names.end());
        model.setStringList(names);
        showAndPaint(view);
    });
}

Sample runFileList(const QString& folder, int)
{
    QWidget window;
    zendrix::FileList files(&window);
    files.resize(viewSize);
    window.resize(viewSize);
    window.show();
    return measure([&] {
        files.setFolder(folder);
        showAndPaint(files);
    });
}

Sample runDirectoryList(const QString& folder, int)
{
    QWidget window;
    zendrix::DirectoryList folders(&window);
    folders.resize(viewSize);
    window.resize(viewSize);
    window.show();
    return measure([&] {
        folders.setPath(folder);
        showAndPaint(folders);
    });
}

Sample runFileSystemModel(const QString& folder, int count)
{
    QListView view;
    QFileSystemModel model;
    view.resize(viewSize);
    view.show();
    return measure([&] {
        const QModelIndex root = model.setRootPath(folder);
        view.setModel(&model);
        view.setRootIndex(root);
        QElapsedTimer patience;
        patience.start();
        while (model.rowCount(root) < count && patience.elapsed() < 120000) {
            if (model.canFetchMore(root))
                model.fetchMore(root);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        showAndPaint(view);
    });
}

Sample runEntryList(const QString& folder, int)
{
    QStringList names;
    return measure([&] { names = QDir(folder).entryList(QDir::Files, QDir::Name); });
}

Sample runBareLoop(const QString& folder, int)
{
    return measure([&] { bareReaddirLoop(folder); });
}

const Design& designNamed(const std::vector<Design>& designs, const char* name)
{
    return *std::find_if(designs.begin(), designs.end(),
                         [&](const Design& design) { return qstrcmp(design.name, name) == 0; });
}

void report(int count, const std::vector<Design>& designs, const Scrolling& ours,
            const Scrolling& reference)
{
    const double referenceTime = median(designNamed(designs, "reference design").times);
    std::printf("\n%d files\n", count);
    std::printf("  %-34s %10s %12s %9s\n", "design", "time ms", "x reference", "heap MB");
    for (const Design& design : designs) {
        const double time = median(design.times);
        std::printf("  %-34s %10.1f %12.2f %9.1f\n", design.name, time, time / referenceTime,
                    median(design.heaps));
    }
    std::printf("  scrolling, our file list:  jump to the end %.2f ms, page down median %.2f ms, "
                "slowest %.2f ms\n",
                ours.jumpToEnd, ours.pageMedian, ours.pageSlowest);
    std::printf("  scrolling, reference:      jump to the end %.2f ms, page down median %.2f ms, "
                "slowest %.2f ms\n",
                reference.jumpToEnd, reference.pageMedian, reference.pageSlowest);
    const Design& fileList = designNamed(designs, "our file list");
    const double oursTime = median(fileList.times);
    std::printf(
        "  our file list: %.2f x the reference (goal <= 1.5), %.0f x faster than "
        "QFileSystemModel (goal >= 20), %.1f x the bare loop, %.1f MB (goal < 20)\n",
        oursTime / referenceTime, median(designNamed(designs, "QFileSystemModel").times) / oursTime,
        oursTime / median(designNamed(designs, "bare readdir loop").times), median(fileList.heaps));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir base;
    std::printf("File list benchmark: medians, warm cache, every design once per round, "
                "view %dx%d.\n",
                viewSize.width(), viewSize.height());

    for (const int count : {1000, 10000, 100000}) {
        const QString folder = base.filePath(u"files-%1"_s.arg(count));
        makeFolderOfFiles(folder, count);
        const bool huge = count >= 100000;
        const int rounds = huge ? 7 : 11;
        // QFileSystemModel takes seconds on the largest folder; fewer rounds keep the run short.
        const int modelRounds = huge ? 3 : 5;
        std::vector<Design> designs = {
            {.name = "bare readdir loop", .rounds = rounds, .run = runBareLoop},
            {.name = "QDir::entryList, sorted, no view", .rounds = rounds, .run = runEntryList},
            {.name = "reference design", .rounds = rounds, .run = runReference},
            {.name = "our file list", .rounds = rounds, .run = runFileList},
            {.name = "our directory list, same folder", .rounds = rounds, .run = runDirectoryList},
            {.name = "QFileSystemModel", .rounds = modelRounds, .run = runFileSystemModel},
        };
        // One untimed round warms the cache and Qt's first-use paths.
        for (Design& design : designs)
            design.run(folder, count);
        for (int round = 0; round < rounds; ++round) {
            for (Design& design : designs) {
                if (round >= design.rounds)
                    continue;
                const Sample sample = design.run(folder, count);
                design.times.push_back(sample.milliseconds);
                design.heaps.push_back(sample.heapMegabytes);
            }
        }

        QWidget window;
        zendrix::FileList files(&window);
        files.resize(viewSize);
        window.show();
        files.setFolder(folder);
        showAndPaint(files);
        const Scrolling ours = measureScrolling(files);
        QListView referenceView;
        QStringListModel referenceModel(files.fileNames());
        referenceView.setUniformItemSizes(true);
        referenceView.setModel(&referenceModel);
        referenceView.resize(viewSize);
        referenceView.show();
        showAndPaint(referenceView);
        const Scrolling reference = measureScrolling(referenceView);

        report(count, designs, ours, reference);
        std::fflush(stdout);
    }
    return 0;
}
