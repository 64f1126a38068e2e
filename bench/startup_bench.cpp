// SPDX-License-Identifier: GPL-3.0-or-later
// How long the program takes to start, against a minimal QMainWindow with a menu bar, side by
// side in one run. Each sample is a fresh process of this benchmark in its child mode, which
// builds the window as the program does, shows it and quits as soon as the window's first paint
// pass has ended. Two figures per sample, both from just before the child is started:
//   - to the end of the first paint pass (every widget painted and the window flushed), and
//   - to the child's exit, tearing the window down included.
//
// usage: startup_bench [RUNS]   (run it under X, e.g. xvfb-run -a build/bench/startup_bench)

#include "app/fonts.h"
#include "app/main_window.h"
#include "launch/platform_services.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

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

int runChild(char* argv[], bool full)
{
    int qtArgc = 1;
    FirstPaintPass app(qtArgc, argv);

    std::unique_ptr<QMainWindow> window;
    if (full) {
        QApplication::setApplicationName(u"Zendrix"_s);
        QApplication::setFont(zendrix::ControlFonts().font(zendrix::FontRole::Default));
        window = std::make_unique<zendrix::MainWindow>(zendrix::systemServices());
    } else {
        window = std::make_unique<QMainWindow>();
        window->menuBar()->addMenu(u"File Menu"_s)->addAction(u"Exit"_s);
        window->menuBar()->addMenu(u"Live Update"_s)->addAction(u"Latest Beta Roms"_s);
        window->resize(574, 577);
    }
    window->show();
    return QApplication::exec();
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

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 41;
    const QString self = QCoreApplication::applicationFilePath();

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
    std::printf("median of %d runs each           end of first paint   start to exit\n", runs);
    std::printf("  minimal QMainWindow, menu bar     %7.1f ms          %7.1f ms\n", basePainted,
                baseExited);
    std::printf("  Zendrix main window               %7.1f ms          %7.1f ms\n", oursPainted,
                oursExited);
    std::printf("ratio start-to-exit: %.2f\n", ratio(oursExited, baseExited));
    std::printf("ratio end-of-first-paint: %.2f\n", ratio(oursPainted, basePainted));
    return 0;
}
