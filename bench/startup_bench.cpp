// SPDX-License-Identifier: GPL-3.0-or-later
// How long the program takes to start, against a minimal QMainWindow with a menu bar, side by
// side in one run. Each sample is a fresh process of this benchmark in a child mode, which builds
// the window as the program does and shows it. Three figures per sample, all from just before
// the child is started:
//   - to the screen painted: the last change of the X screen's contents (X DAMAGE on the root
//     window) before the screen stays unchanged for a set time, what a person sees;
//   - to the end of the first paint pass inside the child (every widget painted and the window
//     flushed), and
//   - to the child's exit after that pass, tearing the window down included.
// Each figure is the median of its runs, with the CPU time of the children beside the wall time.
//
// usage: startup_bench [RUNS]   (run it under X, e.g. xvfb-run -a build/bench/startup_bench)

#include "app/fonts.h"
#include "app/main_window.h"
#include "app/pad_navigation.h"
#include "launch/platform_services.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The steady clock is the system's monotonic clock, shared by all processes of the machine.
long long nowMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Prints the monotonic clock when the event that brought the first paint events (an expose or
// an update request of the window) has been handled in full, then quits. All widgets of a
// window are painted, and the window flushed, within that one event.
class FirstPaintPass : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        ++m_depth;
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        if (event->type() == QEvent::Paint)
            m_painting = true;
        if (m_painting && m_depth == 0 && !m_done) {
            m_done = true;
            std::printf("%lld\n", nowMicroseconds());
            std::fflush(stdout);
            QTimer::singleShot(0, this, &QCoreApplication::quit);
        }
        return handled;
    }

private:
    int m_depth = 0;
    bool m_painting = false;
    bool m_done = false;
};

// The window the child shows: the program's, or the minimal one.
std::unique_ptr<QMainWindow> makeWindow(bool full)
{
    std::unique_ptr<QMainWindow> window;
    if (full) {
        QApplication::setApplicationName(u"Zendrix"_s);
        QApplication::setFont(zendrix::ControlFonts().font(zendrix::FontRole::Default));
        auto program = std::make_unique<zendrix::MainWindow>(zendrix::systemServices());
        zendrix::driveByPads(*program); // as the program does
        window = std::move(program);
    } else {
        window = std::make_unique<QMainWindow>();
        window->menuBar()->addMenu(u"File Menu"_s)->addAction(u"Exit"_s);
        window->menuBar()->addMenu(u"Live Update"_s)->addAction(u"Latest Beta Roms"_s);
        window->resize(574, 577);
    }
    return window;
}

int runChild(char* argv[], bool full)
{
    int qtArgc = 1;
    FirstPaintPass app(qtArgc, argv);
    const std::unique_ptr<QMainWindow> window = makeWindow(full);
    window->show();
    return QApplication::exec();
}

// Shows the window and waits to be ended, so that the parent can watch the screen.
int runShown(char* argv[], bool full)
{
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const std::unique_ptr<QMainWindow> window = makeWindow(full);
    window->show();
    return QApplication::exec();
}

// How long the screen must stay unchanged to count as painted.
constexpr int quietMs = 500;

struct Painted
{
    double wall = -1; // ms from the start to the last change of the screen
    double cpu = -1;  // CPU ms the child used in all
};

// Starts the child in its shown mode and times the screen's changes until they stop.
Painted screenPainted(Display* display, const char* self, const char* mode)
{
    const int root = int(DefaultRootWindow(display));
    const Damage damage = XDamageCreate(display, Window(root), XDamageReportNonEmpty);
    XSync(display, False);
    int eventBase = 0, errorBase = 0;
    XDamageQueryExtension(display, &eventBase, &errorBase);
    // Changes from before the start do not count.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
    XDamageSubtract(display, damage, None, None);
    XFlush(display);
    const long long started = nowMicroseconds();
    const pid_t child = fork();
    if (child == 0) {
        execl(self, self, "--shown", mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    long long lastChange = -1;
    const int connection = ConnectionNumber(display);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == eventBase + XDamageNotify) {
                lastChange = nowMicroseconds();
                XDamageSubtract(display, damage, None, None);
                XFlush(display);
            }
        }
        const long long now = nowMicroseconds();
        const long long since = lastChange < 0 ? now - started : now - lastChange;
        if (lastChange >= 0 && since >= quietMs * 1000LL)
            break;
        if (lastChange < 0 && since > 30'000'000LL)
            break;
        pollfd watched{connection, POLLIN, 0};
        poll(&watched, 1, 20);
    }
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    XDamageDestroy(display, damage);
    XSync(display, False);
    if (lastChange < 0)
        return {};
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return {double(lastChange - started) / 1000.0, cpu};
}

struct Sample
{
    double painted = -1; // ms from the start to the end of the first paint pass
    double exited = -1;  // ms from the start to the exit
};

Sample sample(const QString& self, const QString& mode)
{
    QProcess child;
    const long long started = nowMicroseconds();
    child.start(self, {u"--child"_s, mode});
    if (!child.waitForFinished(30000))
        return {};
    const long long exited = nowMicroseconds();
    bool ok = false;
    const long long painted = child.readAllStandardOutput().trimmed().toLongLong(&ok);
    if (!ok || child.exitCode() != 0)
        return {};
    return {double(painted - started) / 1000.0, double(exited - started) / 1000.0};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argv, qstrcmp(argv[2], "zendrix") == 0);
    if (argc == 3 && qstrcmp(argv[1], "--shown") == 0)
        return runShown(argv, qstrcmp(argv[2], "zendrix") == 0);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 41;
    const QString self = QCoreApplication::applicationFilePath();

    Display* display = XOpenDisplay(nullptr);
    int eventBase = 0, errorBase = 0;
    if (!display || !XDamageQueryExtension(display, &eventBase, &errorBase)) {
        std::printf("startup_bench needs an X server with the DAMAGE extension (xvfb-run -a).\n");
        return 0;
    }
    const QByteArray selfPath = self.toLocal8Bit();
    const int screenRuns = std::max(5, runs / 4);
    std::vector<double> minimalScreen, zendrixScreen, minimalScreenCpu, zendrixScreenCpu;
    screenPainted(display, selfPath.constData(), "minimal"); // warm the caches
    screenPainted(display, selfPath.constData(), "zendrix");
    for (int i = 0; i < screenRuns; ++i) { // interleaved, so both see the same machine
        const Painted minimal = screenPainted(display, selfPath.constData(), "minimal");
        const Painted zendrix = screenPainted(display, selfPath.constData(), "zendrix");
        minimalScreen.push_back(minimal.wall);
        zendrixScreen.push_back(zendrix.wall);
        minimalScreenCpu.push_back(minimal.cpu);
        zendrixScreenCpu.push_back(zendrix.cpu);
    }
    XCloseDisplay(display);

    std::vector<double> minimalPainted, minimalExited, zendrixPainted, zendrixExited;
    sample(self, u"minimal"_s); // warm the caches
    sample(self, u"zendrix"_s);
    for (int i = 0; i < runs; ++i) { // interleaved, so both see the same machine
        const Sample minimal = sample(self, u"minimal"_s);
        const Sample zendrix = sample(self, u"zendrix"_s);
        minimalPainted.push_back(minimal.painted);
        minimalExited.push_back(minimal.exited);
        zendrixPainted.push_back(zendrix.painted);
        zendrixExited.push_back(zendrix.exited);
    }
    const double basePainted = median(minimalPainted), oursPainted = median(zendrixPainted);
    const double baseExited = median(minimalExited), oursExited = median(zendrixExited);
    const auto ratio = [](double ours, double base) {
        return base > 0 ? ours / base : 0.0;
    };
    const double baseScreen = median(minimalScreen), oursScreen = median(zendrixScreen);
    const double baseScreenCpu = median(minimalScreenCpu);
    const double oursScreenCpu = median(zendrixScreenCpu);
    std::printf("to the screen painted (X DAMAGE, quiet for %d ms), median of %d runs each\n",
                quietMs, screenRuns);
    std::printf("  minimal QMainWindow, menu bar     %7.1f ms wall   %7.1f ms CPU in all\n",
                baseScreen, baseScreenCpu);
    std::printf("  Zendrix main window               %7.1f ms wall   %7.1f ms CPU in all\n",
                oursScreen, oursScreenCpu);
    std::printf("  Zendrix / minimal                 %7.2f wall      %7.2f CPU\n",
                ratio(oursScreen, baseScreen), ratio(oursScreenCpu, baseScreenCpu));
    std::printf("median of %d runs each           end of first paint   start to exit\n", runs);
    std::printf("  minimal QMainWindow, menu bar     %7.1f ms          %7.1f ms\n", basePainted,
                baseExited);
    std::printf("  Zendrix main window               %7.1f ms          %7.1f ms\n", oursPainted,
                oursExited);
    std::printf("ratio start-to-exit: %.2f\n", ratio(oursExited, baseExited));
    std::printf("ratio end-of-first-paint: %.2f\n", ratio(oursPainted, basePainted));
    std::printf("ratio start-to-screen-painted: %.2f\n", ratio(oursScreen, baseScreen));
    return 0;
}
