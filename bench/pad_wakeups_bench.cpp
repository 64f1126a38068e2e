// SPDX-License-Identifier: GPL-3.0-or-later
// What reading the pads costs while nothing happens: how often the process wakes, and the CPU it
// uses, over a few seconds, side by side in one run:
//   - Zendrix's pad reader with no pad plugged in;
//   - the same with one pad plugged in and left alone (one of SDL's virtual pads);
//   - for reference, a thread waiting in SDL's own SDL_WaitEventTimeout, one second at a time,
//     with no pad plugged in: without SDL's video, which Zendrix does not start, SDL waits by
//     looking for events every millisecond.
// A wake-up is a voluntary context switch of any thread of the process (/proc/self/task), the
// window's thread included, which sleeps in its event loop meanwhile.
//
// usage: pad_wakeups_bench [SECONDS]   (default 5)

#include "pad/pad_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include <sys/resource.h>

namespace {

long long wakeUps()
{
    long long total = 0;
    const QStringList threads =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& thread : threads) {
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(thread));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.mid(24).trimmed().toLongLong();
        }
    }
    return total;
}

double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& time) {
        return time.tv_sec * 1e3 + time.tv_usec / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Cost
{
    double wakeUpsPerSecond;
    double cpuMsPerSecond;
};

// Lets the event loop run for `seconds` and measures the process meanwhile.
Cost measure(int seconds)
{
    const long long wokenBefore = wakeUps();
    const double cpuBefore = cpuMs();
    const auto started = std::chrono::steady_clock::now();
    QTimer::singleShot(seconds * 1000, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return {double(wakeUps() - wokenBefore) / elapsed, (cpuMs() - cpuBefore) / elapsed};
}

void print(const char* what, const Cost& cost)
{
    std::printf("  %-44s %8.1f wake-ups/s %8.2f ms CPU/s\n", what, cost.wakeUpsPerSecond,
                cost.cpuMsPerSecond);
}

} // namespace

int main(int argc, char* argv[])
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    // SDL's joysticks stay started throughout, for the virtual pad.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);

    std::printf("while nothing happens, for %d s each\n", seconds);
    Cost idle{};
    {
        zendrix::PadReader reader;
        reader.start();
        measure(1); // SDL started and settled
        idle = measure(seconds);
    }
    print("Zendrix's reader, no pad", idle);

    {
        SDL_VirtualJoystickDesc pad{};
        pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        pad.naxes = SDL_CONTROLLER_AXIS_MAX;
        pad.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        pad.name = "Bench Pad";
        const int index = SDL_JoystickAttachVirtualEx(&pad);
        zendrix::PadReader reader;
        reader.start();
        measure(1);
        print("Zendrix's reader, one pad left alone", measure(seconds));
        SDL_JoystickDetachVirtual(index);
    }

    Cost waiting{};
    {
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        std::atomic<bool> stop = false;
        std::thread waiter([&stop] {
            SDL_Event event;
            while (!stop)
                SDL_WaitEventTimeout(&event, 1000);
        });
        measure(1);
        waiting = measure(seconds);
        stop = true;
        waiter.join();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    print("SDL_WaitEventTimeout(1000), no pad", waiting);

    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    SDL_Quit();
    std::printf("ratio idle-wake-ups: %.4f\n",
                waiting.wakeUpsPerSecond > 0 ? idle.wakeUpsPerSecond / waiting.wakeUpsPerSecond
                                             : 0.0);
    return 0;
}
