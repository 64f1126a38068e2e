// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the benchmarks that start programs measure: wall time beside the CPU time of the
// benchmark and of the children it has collected, and the median of their rounds.

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

#include <sys/resource.h>

namespace zendrix::bench {

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double cpuSeconds(int who)
{
    struct rusage usage = {};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Wall and CPU time (this process and the children it has collected), in milliseconds.
struct Timing
{
    double wall = 0;
    double cpu = 0;
};

inline Timing timed(const std::function<void()>& run)
{
    const double cpuBefore = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    run();
    const double wall = double(timer.nsecsElapsed()) / 1e6;
    return {wall, (cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN) - cpuBefore) * 1e3};
}

} // namespace zendrix::bench
