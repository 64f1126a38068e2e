// SPDX-License-Identifier: GPL-3.0-or-later
// How long starting the emulator blocks the window: the program's own start against
// QProcess::startDetached, side by side, as the front-end's memory grows. Prints figures and
// exits 0.

#include "launch/process_start.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int startsPerFigure = 21;
constexpr std::size_t megabyte = 1024 * 1024;
constexpr std::size_t pageSize = 4096;

// The milliseconds that the median of `startsPerFigure` calls of `start` takes.
double medianMilliseconds(const std::function<bool()>& start)
{
    std::vector<double> durations;
    for (int run = 0; run < startsPerFigure; ++run) {
        const auto began = std::chrono::steady_clock::now();
        const bool started = start();
        const auto ended = std::chrono::steady_clock::now();
        if (!started)
            return -1;
        durations.push_back(std::chrono::duration<double, std::milli>(ended - began).count());
    }
    std::nth_element(durations.begin(), durations.begin() + durations.size() / 2, durations.end());
    return durations[durations.size() / 2];
}

// The resident size of this process, from the kernel's status file.
long residentMegabytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromUtf8(status.readAll());
    const QRegularExpressionMatch match = QRegularExpression(u"VmRSS:\\s+(\\d+) kB"_s).match(text);
    return match.hasMatch() ? match.captured(1).toLong() / 1024 : -1;
}

// Memory that the process holds and has written to, so that every page is really mapped.
std::unique_ptr<char[]> touchedMemory(std::size_t bytes)
{
    auto memory = std::make_unique<char[]>(bytes);
    for (std::size_t offset = 0; offset < bytes; offset += pageSize)
        memory[offset] = 1;
    return memory;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString program = u"/bin/true"_s;
    // As a game start has them: the two variables set on top of the front-end's environment.
    const zendrix::ProgramStart start{.program = program,
                                      .environment = {{u"ZENDRIX_ROM_FOLDER"_s, u"/tmp"_s},
                                                      {u"ZENDRIX_ROM_FILE"_s, u"pong.zip"_s}}};
    const std::size_t extraSizes[] = {0, 150 * megabyte, 500 * megabyte};

    std::printf("Blocking time of one start of %s, median of %d starts\n", qPrintable(program),
                startsPerFigure);
    std::printf("%-22s %-24s %s\n", "front-end resident", "startDetachedProgram",
                "QProcess::startDetached");
    std::vector<std::unique_ptr<char[]>> held;
    std::size_t heldBytes = 0;
    for (const std::size_t extra : extraSizes) {
        held.push_back(touchedMemory(extra - heldBytes + 1));
        heldBytes = extra;
        const double ours =
            medianMilliseconds([&] { return zendrix::startDetachedProgram(start).started(); });
        const double qt = medianMilliseconds([&] { return QProcess::startDetached(program, {}); });
        std::printf("%-22s %-24s %s\n", qPrintable(u"%1 MB"_s.arg(residentMegabytes())),
                    qPrintable(u"%1 ms"_s.arg(ours, 0, 'f', 3)),
                    qPrintable(u"%1 ms"_s.arg(qt, 0, 'f', 3)));
    }
    return 0;
}
