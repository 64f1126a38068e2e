// How long the program takes from its start to the first paint of its main window, against a
// minimal QMainWindow with a menu bar, side by side in one run. Each sample is a fresh process,
// timed from just before it is started to its first paint event.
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

// Prints the monotonic clock at the first paint event of any widget, then quits.
class FirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            std::printf("%lld\n", nowMicroseconds());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

int runChild(int argc, char* argv[], bool full)
{
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    (void)argc;
    FirstPaint firstPaint;
    app.installEventFilter(&firstPaint);

    std::unique_ptr<QMainWindow> window;
    if (full) {
        QApplication::setApplicationName(u"Zendrix"_s);
        zendrix::installFontSubstitutions();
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

// Milliseconds from starting a child to its first paint; negative on failure.
double sample(const QString& self, const QString& mode)
{
    QProcess child;
    const long long started = nowMicroseconds();
    child.start(self, {u"--child"_s, mode});
    if (!child.waitForFinished(30000))
        return -1;
    bool ok = false;
    const long long painted = child.readAllStandardOutput().trimmed().toLongLong(&ok);
    return ok ? double(painted - started) / 1000.0 : -1;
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
        return runChild(argc, argv, qstrcmp(argv[2], "zendrix") == 0);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 15;
    const QString self = QCoreApplication::applicationFilePath();

    std::vector<double> minimal, zendrix;
    sample(self, u"minimal"_s); // warm the caches
    sample(self, u"zendrix"_s);
    for (int i = 0; i < runs; ++i) { // interleaved, so both see the same machine
        minimal.push_back(sample(self, u"minimal"_s));
        zendrix.push_back(sample(self, u"zendrix"_s));
    }
    const double base = median(minimal), ours = median(zendrix);
    std::printf("start to first paint, median of %d runs each\n", runs);
    std::printf("  minimal QMainWindow with a menu bar  %7.1f ms\n", base);
    std::printf("  Zendrix main window                  %7.1f ms\n", ours);
    std::printf("  ratio                                %7.2f (goal: at most 1.20)\n",
                base > 0 ? ours / base : 0.0);
    return 0;
}
