// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The small pieces of POSIX that starting and watching a program is made of, each releasing what
// it holds when it goes.

#include "process/file_descriptor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace zendrix::process {

// Blocks signals for as long as it lives, then restores the mask it found.
class SignalMaskGuard
{
public:
    explicit SignalMaskGuard(const sigset_t& blocked)
    {
        sigprocmask(SIG_BLOCK, &blocked, &m_original);
    }
    SignalMaskGuard(const SignalMaskGuard&) = delete;
    SignalMaskGuard& operator=(const SignalMaskGuard&) = delete;
    ~SignalMaskGuard() { sigprocmask(SIG_SETMASK, &m_original, nullptr); }

    const sigset_t& original() const { return m_original; }

private:
    sigset_t m_original;
};

// Ignores a signal for as long as it lives, then restores what it found.
class SignalIgnoredGuard
{
public:
    explicit SignalIgnoredGuard(int signal) : m_signal(signal)
    {
        struct sigaction ignore
        {
        };
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(m_signal, &ignore, &m_original);
    }
    SignalIgnoredGuard(const SignalIgnoredGuard&) = delete;
    SignalIgnoredGuard& operator=(const SignalIgnoredGuard&) = delete;
    ~SignalIgnoredGuard() { sigaction(m_signal, &m_original, nullptr); }

    bool wasIgnored() const { return m_original.sa_handler == SIG_IGN; }

private:
    int m_signal;
    struct sigaction m_original
    {
    };
};

// False once the descriptor takes no more, for instance a pipe whose reader has gone. A
// descriptor that does not block is waited for until it takes more.
inline bool writeAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable{descriptor, POLLOUT, 0};
            if (poll(&writable, 1, -1) < 0 && errno != EINTR)
                return false;
            continue;
        }
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Writes what the descriptor takes of `bytes` now: how many bytes, or -1 with errno set (EAGAIN
// when a descriptor that does not block takes nothing now, EPIPE when a pipe's reader has gone).
// A pipe whose reader has gone raises no SIGPIPE, whatever this process does with that signal.
inline ssize_t writeWithoutPipeSignal(int descriptor, std::string_view bytes)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ssize_t written = 0;
    while ((written = write(descriptor, bytes.data(), bytes.size())) < 0 && errno == EINTR) {
    }
    const int error = errno;
    // The write raised SIGPIPE for this thread: it is taken here, before the mask lets it through.
    if (written < 0 && error == EPIPE && sigismember(&previous, SIGPIPE) == 0) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

// What a process wrote into a pipe before it ended is in the pipe when it has ended: at most
// this much.
inline std::size_t pipeCapacity(int descriptor)
{
    return static_cast<std::size_t>(std::max(0, fcntl(descriptor, F_GETPIPE_SZ)));
}

using Clock = std::chrono::steady_clock;

// A poll() timeout that ends no earlier than `deadline`, at most a minute.
inline int millisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60'000));
}

} // namespace zendrix::process
