// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The small pieces of POSIX that the adapter's processes are made of, each releasing what it
// holds when it goes.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zendrix::adapter {

// A descriptor closed when it goes; -1 for none.
class FileDescriptor
{
public:
    explicit FileDescriptor(int descriptor = -1) : m_descriptor(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_descriptor(other.m_descriptor)
    {
        other.m_descriptor = -1;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_descriptor = other.m_descriptor;
            other.m_descriptor = -1;
        }
        return *this;
    }
    ~FileDescriptor() { reset(); }

    int get() const { return m_descriptor; }
    void reset()
    {
        if (m_descriptor >= 0)
            close(m_descriptor);
        m_descriptor = -1;
    }

private:
    int m_descriptor;
};

// posix_spawn takes a null-terminated array of mutable C strings.
inline std::vector<char*> cArgumentList(std::span<const std::string> arguments)
{
    std::vector<char*> list;
    list.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        list.push_back(const_cast<char*>(argument.c_str()));
    list.push_back(nullptr);
    return list;
}

// Spawn attributes and file actions, destroyed however the spawn ends.
class SpawnSettings
{
public:
    SpawnSettings()
    {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&fileActions);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
    ~SpawnSettings()
    {
        posix_spawn_file_actions_destroy(&fileActions);
        posix_spawnattr_destroy(&attributes);
    }

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t fileActions;
};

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

// False once the descriptor takes no more, for instance a pipe whose reader has gone.
inline bool writeAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

using Clock = std::chrono::steady_clock;

// A poll() timeout that ends no earlier than `deadline`.
inline int millisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60'000));
}

// Waits for the child to end and takes its status off the system.
inline void reap(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace zendrix::adapter
