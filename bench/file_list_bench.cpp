// SPDX-License-Identifier: GPL-3.0-or-later
// Times the open of a browser group (from the open to the end of its folder list's and file
// list's first paint of what was read, as the window paints them) on folders of 100,000 and
// 1,000,000 entries against the floor, one getdents64 pass over the same folder, side by side in
// each round on a warm cache; rounds repeat until the median settles. Wall time and CPU time (all
// threads of the process, and the window's thread alone) against the pass's own, and the same open
// by a group that does not follow its folder (no watch made), in the same rounds. Then the memory
// of a fresh process whose two groups start in the 1M folder, and the natural sort alone against
// QCollatorSortKey. Prints its figures, the summary lines last, and exits 0; it checks nothing. The
// 100,000-entry open is measured again in a child process pinned to two cores, and type-ahead in
// the 1M folder against Qt's own search through the model.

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
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace zendrix;

namespace {

// The ROM group's lists as the window has them: dirbrowser 2055 x 3855 twips, filebrowser
// 2175 x 4350, at 15 twips a pixel.
constexpr QSize folderListSize(137, 257);
constexpr QSize fileListSize(145, 290);
constexpr QSize groupSize(folderListSize.width() + fileListSize.width() + 10, 330);

// Bytes the program holds on the heap, trimmed: from every malloc arena (mallinfo2 counts the
// main one alone, and folders are read on other threads), mapped blocks included.
double heapBytes()
{
    malloc_trim(0);
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    malloc_info(0, stream);
    std::fclose(stream);
    const QByteArray info(text, qsizetype(size));
    std::free(text);
    // The totals come last: free chunks (fast and rest), mapped blocks, then the arenas' size.
    const auto total = [&](const char* element) {
        const qsizetype at = info.lastIndexOf(element);
        const qsizetype size = at < 0 ? -1 : info.indexOf("size=\"", at);
        return size < 0 ? 0.0 : info.mid(size + 6).split('"').front().toDouble();
    };
    return total("<system type=\"current\"") - total("<total type=\"fast\"") -
           total("<total type=\"rest\"") + total("<total type=\"mmap\"");
}

// A figure of /proc/self/status, in bytes.
double statusBytes(const char* field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').front().toDouble() * 1024;
    }
    return 0;
}

double cpuMilliseconds(clockid_t clock)
{
    timespec time{};
    clock_gettime(clock, &time);
    return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
}

// Wall, process CPU and this thread's CPU milliseconds of one run.
struct Timing
{
    double wall = 0;
    double cpu = 0;
    double threadCpu = 0;
};

Timing timingOf(const std::function<void()>& run)
{
    QElapsedTimer timer;
    const double cpu = cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
    const double threadCpu = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
    timer.start();
    run();
    return {double(timer.nsecsElapsed()) / 1e6, cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - cpu,
            cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - threadCpu};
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

// A link of the measured folder: one that cannot be made would leave the folder short and the
// figures about another folder, so it stops the bench.
void link(const QByteArray& target, const QByteArray& path)
{
    if (::symlink(target.constData(), path.constData()) != 0) {
        std::perror(path.constData());
        std::exit(1);
    }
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
        link(encodeName(names[i]), path("folder link " + next()));
        link(encodeName(names[count - 1 - i]), path("link to " + next()));
        link("no such file", path("broken " + next()));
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

// Runs the event loop, without spinning, until `settling` is settled.
template <typename Settling> void waitUntilSettled(Settling& settling)
{
    if (settling.isSettled())
        return;
    QEventLoop loop;
    QObject::connect(&settling, &Settling::settled, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    while (!settling.isSettled())
        loop.exec();
}

// Where the groups start, read by the first group made on it, as the window's is.
std::unique_ptr<StartFolder> startHere()
{
    return std::make_unique<StartFolder>();
}

// Sources that read as the window's do, but watch no folder.
ReadingSources unwatched()
{
    ReadingSources sources;
    sources.watchFolder = nullptr;
    return sources;
}

// Notes which of some widgets have been painted since it was made.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(std::initializer_list<QWidget*> widgets)
    {
        for (QWidget* widget : widgets)
            widget->installEventFilter(this);
    }

    bool hasPainted(const QWidget* widget) const { return m_painted.contains(widget); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted.insert(watched);
        return false;
    }

private:
    QSet<const QObject*> m_painted;
};

// One browser group as the main window has it, on the machine's drives; following the folder it
// shows, unless told not to.
struct Group
{
    explicit Group(QWidget* window, StartFolder* start, int left = 0, bool following = true)
        : drives(new DriveList(window)), folders(new DirectoryList(window)),
          files(new FileList(window)),
          group(new BrowserGroup(drives, folders, files, start, window))
    {
        if (!following)
            folders->reader()->setSources(unwatched());
        drives->setGeometry(left, 0, folderListSize.width(), 21);
        folders->setGeometry(QRect(QPoint(left, 30), folderListSize));
        files->setGeometry(QRect(QPoint(left + folderListSize.width() + 10, 30), fileListSize));
        waitUntilSettled(*group);
    }

    // Opens `folder` as a double-click does and waits (without spinning) until it is read and
    // shown and both lists have been painted with it, as the window paints them: once, when
    // the event loop comes to the update the open asked for. A list not painted by then is
    // painted at once.
    void open(const QString& folder)
    {
        PaintWatch painted({folders->viewport(), files->viewport()});
        QEventLoop loop;
        const auto shown = QObject::connect(folders, &DirectoryList::changed, &loop,
                                            &QEventLoop::quit, Qt::QueuedConnection);
        const auto failed = QObject::connect(folders, &DirectoryList::openFailed, &loop,
                                             &QEventLoop::quit, Qt::QueuedConnection);
        folders->setPath(folder);
        loop.exec();
        QObject::disconnect(shown);
        QObject::disconnect(failed);
        QCoreApplication::processEvents();
        for (QWidget* viewport : {folders->viewport(), files->viewport()}) {
            if (!painted.hasPainted(viewport))
                viewport->repaint();
        }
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

// What one key of type-ahead costs in the file list shown by `group`, a letter that no name starts
// with: ours through the list's keys, and Qt's search through the model's rows (its own match()),
// which type-ahead ran before, side by side in each round. Wall and CPU milliseconds, medians.
struct TypeAhead
{
    double oursMs = 0;
    double oursCpuMs = 0;
    double qtsMs = 0;
};

TypeAhead measureTypeAhead(FileList* files, int rounds)
{
    files->setFocus();
    const QModelIndex top = files->model()->index(0, 0);
    std::vector<double> ours, oursCpu, qts;
    for (int round = 0; round < rounds; ++round) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, u"q"_s);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier, u"q"_s);
        const Timing key = timingOf([&] {
            QApplication::sendEvent(files, &press);
            QApplication::sendEvent(files, &release);
        });
        ours.push_back(key.wall);
        oursCpu.push_back(key.cpu);
        qts.push_back(millisecondsOf([&] {
            files->model()->QAbstractItemModel::match(top, Qt::DisplayRole, u"q"_s, 1,
                                                      Qt::MatchStartsWith | Qt::MatchWrap);
        }));
    }
    return {median(ours), median(oursCpu), median(qts)};
}

// Medians of per-round ratios, rounds repeated until the median settles.
struct Ratios
{
    double wall = 0;
    double cpu = 0;
    double threadCpu = 0;
    double floorMs = 0;
    double openMs = 0;
    double openCpuMs = 0;
    // The same open by a group that does not follow the folder, in the same rounds.
    double unwatchedMs = 0;
    double unwatchedCpuMs = 0;
    int rounds = 0;
    TypeAhead typeAhead;
};

Ratios measureOpen(const QString& folder, int minimumRounds, int maximumRounds,
                   bool typeAhead = false)
{
    const QByteArray folderBytes = encodeName(folder);
    QWidget window;
    window.resize(2 * groupSize.width(), groupSize.height());
    const std::unique_ptr<StartFolder> start = startHere();
    Group group(&window, start.get());
    Group without(&window, start.get(), groupSize.width(), false);
    window.show();
    group.open(folder);
    without.open(folder);
    std::vector<double> wall, cpu, threadCpu, floors, opens, openCpu, unwatchedWall, unwatchedCpu;
    Ratios ratios;
    double previous = -1;
    for (int round = 0; round < maximumRounds; ++round) {
        const Timing floor = timingOf([&] { getdentsPass(folderBytes); });
        const Timing open = timingOf([&] { group.open(folder); });
        const Timing unfollowed = timingOf([&] { without.open(folder); });
        openCpu.push_back(open.cpu);
        unwatchedWall.push_back(unfollowed.wall);
        unwatchedCpu.push_back(unfollowed.cpu);
        wall.push_back(open.wall / floor.wall);
        cpu.push_back(open.cpu / floor.cpu);
        threadCpu.push_back(open.threadCpu / floor.threadCpu);
        floors.push_back(floor.wall);
        opens.push_back(open.wall);
        ratios.rounds = round + 1;
        // Settled: the median moved by less than 1 % over the last round.
        const double now = median(wall);
        if (round + 1 >= minimumRounds && std::abs(now - previous) < 0.01 * now)
            break;
        previous = now;
    }
    ratios.wall = median(wall);
    ratios.cpu = median(cpu);
    ratios.threadCpu = median(threadCpu);
    ratios.floorMs = median(floors);
    ratios.openMs = median(opens);
    ratios.openCpuMs = median(openCpu);
    ratios.unwatchedMs = median(unwatchedWall);
    ratios.unwatchedCpuMs = median(unwatchedCpu);
    if (typeAhead)
        ratios.typeAhead = measureTypeAhead(group.files, 21);
    return ratios;
}

// The CPUs a child pinned to two cores runs on: the first two this process may use.
QString twoCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    QStringList cores;
    for (int cpu = 0; cpu < CPU_SETSIZE && cores.size() < 2; ++cpu) {
        if (CPU_ISSET(cpu, &allowed))
            cores.append(QString::number(cpu));
    }
    return cores.join(u',');
}

// The open of `folder` in a child process of the benchmark whose every thread runs on `cores`,
// the floor measured there too.
Ratios pinnedOpen(const QString& folder, const QString& cores, int minimumRounds, int maximumRounds)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--pinned"_s, cores, folder, QString::number(minimumRounds),
                 QString::number(maximumRounds)});
    child.waitForFinished(-1);
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 5)
        return {};
    Ratios ratios;
    ratios.wall = figures[0].toDouble();
    ratios.cpu = figures[1].toDouble();
    ratios.floorMs = figures[2].toDouble();
    ratios.openMs = figures[3].toDouble();
    ratios.rounds = figures[4].toInt();
    return ratios;
}

// The child of pinnedOpen(), pinned before it makes a thread, so that every thread it makes is.
int pinnedChild(const QString& cores, const QString& folder, int minimumRounds, int maximumRounds)
{
    const Ratios open = measureOpen(folder, minimumRounds, maximumRounds);
    std::printf("%.4f %.4f %.2f %.2f %d\n", open.wall, open.cpu, open.floorMs, open.openMs,
                open.rounds);
    Q_UNUSED(cores);
    return 0;
}

// What a fresh process keeps with both groups started in `folder`, as the window starts them,
// and what is left when both go back to `small`; printed by the child for its parent.
int memoryChild(const QString& folder, const QString& small)
{
    // The peak counts what the open adds: a first window of both groups on the small folder
    // brings in the fonts and the code that drawing takes, and is gone before the count starts.
    {
        QWidget warmUp;
        QDir::setCurrent(small);
        const std::unique_ptr<StartFolder> start = startHere();
        Group emulator(&warmUp, start.get());
        Group roms(&warmUp, start.get(), groupSize.width());
        warmUp.show();
        emulator.paint();
        roms.paint();
    }
    const double startHeap = heapBytes();
    const double startRss = statusBytes("VmRSS:");
    // Resets the peak of resident memory to what is resident now.
    QFile clearRefs(u"/proc/self/clear_refs"_s);
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    clearRefs.close();
    QDir::setCurrent(folder);
    QWidget window;
    window.resize(2 * groupSize.width(), groupSize.height());
    std::optional<Group> emulator;
    std::optional<Group> roms;
    {
        const std::unique_ptr<StartFolder> start = startHere();
        emulator.emplace(&window, start.get());
        roms.emplace(&window, start.get(), groupSize.width());
    }
    window.show();
    emulator->paint();
    roms->paint();
    const double kept = heapBytes();
    const double peak = startHeap + statusBytes("VmHWM:") - startRss;
    const FolderContents& contents = *emulator->folders->shown().reading.contents;
    double nameBytes = 0;
    for (const NameList* names : {&contents.folders, &contents.files}) {
        for (qsizetype row = 0; row < names->size(); ++row)
            nameBytes += double(names->bytesAt(row).size());
    }
    const qsizetype listed = contents.folders.size() + contents.files.size();
    emulator->open(small);
    roms->open(small);
    const double afterSmall = heapBytes();
    std::printf("%.0f %.0f %.0f %.0f %lld\n", kept, peak, afterSmall, nameBytes,
                static_cast<long long>(listed));
    return 0;
}

struct Memory
{
    double kept = 0;
    double peak = 0;
    double afterSmall = 0;
    double nameBytes = 0;
    double listed = 0;
};

Memory memoryOf(const QString& folder, const QString& small)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {u"--memory"_s, folder, small});
    child.waitForFinished(-1);
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 5)
        return {};
    return {figures[0].toDouble(), figures[1].toDouble(), figures[2].toDouble(),
            figures[3].toDouble(), figures[4].toDouble()};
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
    std::printf("  sort of %lld file names alone: ours %.1f ms, QCollatorSortKey (en_US) %.1f ms\n",
                static_cast<long long>(names.size()), median(ours), median(collator));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool pinned = argc == 6 && qstrcmp(argv[1], "--pinned") == 0;
    if (pinned) {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        for (const QByteArray& core : QByteArray(argv[2]).split(','))
            CPU_SET(core.toInt(), &cores);
        sched_setaffinity(0, sizeof cores, &cores);
    }
    QApplication application(argc, argv);
    if (pinned)
        return pinnedChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                           QByteArray(argv[4]).toInt(), QByteArray(argv[5]).toInt());
    if (argc == 4 && qstrcmp(argv[1], "--memory") == 0)
        return memoryChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    // "file_list_bench --make COUNT FOLDER" makes a folder as the benchmark does, for a profiler.
    if (argc == 4 && qstrcmp(argv[1], "--make") == 0) {
        makeFolder(QString::fromLocal8Bit(argv[3]), QByteArray(argv[2]).toInt());
        return 0;
    }
    QTemporaryDir base;
    const QString small = base.filePath(u"small"_s);
    QDir().mkpath(small);
    for (const char* name : {"galaga.zip", "pacman.zip", "1942.zip", "roms"})
        touch(encodeName(small + u'/' + QString::fromLatin1(name)));
    std::printf("File list benchmark: medians of rounds repeated until the median settles, warm "
                "cache, the floor and the open side by side in each round; folder list %dx%d, "
                "file list %dx%d as in the window.\n",
                folderListSize.width(), folderListSize.height(), fileListSize.width(),
                fileListSize.height());

    struct Size
    {
        int count;
        const char* label;
        int minimumRounds;
        int maximumRounds;
    };
    std::vector<std::pair<const char*, Ratios>> results;
    Memory memory;
    Ratios pinned100k;
    TypeAhead typeAhead1M;
    std::vector<Size> sizes = {{100000, "100k", 15, 61}, {1000000, "1M", 7, 25}};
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
        const bool large = size.count > 100000;
        const Ratios open = measureOpen(folder, size.minimumRounds, size.maximumRounds, large);
        std::printf("\n%d entries, %d rounds\n", size.count, open.rounds);
        std::printf("  one getdents64 pass (floor)   %8.1f ms\n", open.floorMs);
        std::printf("  open of a group               %8.1f ms (%.1f ms CPU)\n", open.openMs,
                    open.openCpuMs);
        std::printf("  the same without the watch    %8.1f ms (%.1f ms CPU), in the same rounds\n",
                    open.unwatchedMs, open.unwatchedCpuMs);
        std::printf("  open / floor: wall %.2f (goal <= %.2f), CPU of all threads %.2f%s, CPU of "
                    "the window's thread %.2f\n",
                    open.wall, large ? 1.3 : 1.25, open.cpu, large ? "" : " (goal <= 1.4)",
                    open.threadCpu);
        if (!large) {
            const QString cores = twoCores();
            pinned100k = pinnedOpen(folder, cores, size.minimumRounds, size.maximumRounds);
            std::printf("  pinned to two cores (%s), %d rounds: floor %.1f ms, open %.1f ms, "
                        "wall %.2f (goal <= 1.6), CPU of all threads %.2f\n",
                        qPrintable(cores), pinned100k.rounds, pinned100k.floorMs, pinned100k.openMs,
                        pinned100k.wall, pinned100k.cpu);
        } else {
            typeAhead1M = open.typeAhead;
            std::printf("  type-ahead, a letter no name starts with: %.2f ms a key (%.2f ms CPU) "
                        "(goal < 10); Qt's search through the model's rows %.1f ms\n",
                        typeAhead1M.oursMs, typeAhead1M.oursCpuMs, typeAhead1M.qtsMs);
        }
        if (size.count == 1000000) {
            memory = memoryOf(folder, small);
            const double fresh = memoryOf(small, small).kept;
            memory.afterSmall -= fresh;
            std::printf("  a fresh process, both groups started in the folder (%.0f names of "
                        "%.1f MB):\n",
                        memory.listed, memory.nameBytes / 1e6);
            std::printf("    heap kept %.1f MB: %.1f bytes a name beyond its own (goal <= 16)\n",
                        memory.kept / 1e6,
                        (memory.kept - memory.nameBytes) / std::max(memory.listed, 1.0));
            std::printf("    peak %.1f MB: %.2f x the kept heap (goal <= 1.5)\n", memory.peak / 1e6,
                        memory.peak / std::max(memory.kept, 1.0));
            std::printf("    both groups back on a 4-entry folder: %.2f MB above a fresh "
                        "start there (%.1f MB) (goal <= 2)\n",
                        memory.afterSmall / 1e6, fresh / 1e6);
        }
        measureSort(folder, size.minimumRounds);
        std::fflush(stdout);
        results.emplace_back(size.label, open);
        QDir(folder).removeRecursively();
    }
    // The summary, last.
    std::printf("\n");
    for (const auto& [label, open] : results)
        std::printf("ratio open-%s-to-floor: %.2f\n", label, open.wall);
    if (memory.listed > 0) {
        std::printf("bytes-per-name 1M: %.1f\n", (memory.kept - memory.nameBytes) / memory.listed);
        std::printf("peak-to-kept 1M: %.2f\n", memory.peak / memory.kept);
        std::printf("heap-after-small-folder MB: %.2f\n", memory.afterSmall / 1e6);
    }
    for (const auto& [label, open] : results) {
        if (qstrcmp(label, "100k") == 0) {
            std::printf("ratio open-100k-2-cores-to-floor: %.2f\n", pinned100k.wall);
            std::printf("ratio open-100k-cpu-to-floor: %.2f\n", open.cpu);
        } else {
            std::printf("ms type-ahead-1M: %.2f\n", typeAhead1M.oursMs);
        }
    }
    return 0;
}
