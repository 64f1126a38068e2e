#include "adapter/child_process.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zendrix::adapter {

namespace {

// execv and posix_spawn take a null-terminated array of mutable C strings.
std::vector<char*> cArgumentList(std::span<const std::string> arguments)
{
    std::vector<char*> list;
    list.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        list.push_back(const_cast<char*>(argument.c_str()));
    list.push_back(nullptr);
    return list;
}

class FileDescriptor
{
public:
    explicit FileDescriptor(int descriptor = -1) : m_descriptor(descriptor) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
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

using Clock = std::chrono::steady_clock;

// Waits for the child until the deadline; false when it is still running then.
bool reapBefore(pid_t child, Clock::time_point deadline)
{
    for (;;) {
        int status = 0;
        const pid_t reaped = waitpid(child, &status, WNOHANG);
        if (reaped == child || (reaped < 0 && errno != EINTR))
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

std::optional<std::string> captureStandardOutput(const std::string& program,
                                                 std::span<const std::string> arguments,
                                                 std::chrono::milliseconds timeLimit)
{
    std::array<int, 2> pipeEnds{};
    if (pipe2(pipeEnds.data(), O_CLOEXEC) != 0)
        return std::nullopt;
    FileDescriptor readEnd(pipeEnds[0]);
    FileDescriptor writeEnd(pipeEnds[1]);

    SpawnSettings settings;
    // A group of its own, so that a hung child is killed together with anything it started.
    posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&settings.attributes, 0);
    posix_spawn_file_actions_addopen(&settings.fileActions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&settings.fileActions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&settings.fileActions, STDERR_FILENO, "/dev/null", O_WRONLY,
                                     0);

    std::vector<char*> argv = cArgumentList(arguments);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), &settings.fileActions, &settings.attributes,
                    argv.data(), environ) != 0)
        return std::nullopt;
    writeEnd.reset();

    const Clock::time_point deadline = Clock::now() + timeLimit;
    std::string output;
    bool endOfOutput = false;
    while (!endOfOutput) {
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (remaining.count() <= 0)
            break;
        pollfd readable{readEnd.get(), POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(remaining.count()));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        std::array<char, 4096> buffer{};
        const ssize_t count = read(readEnd.get(), buffer.data(), buffer.size());
        if (count > 0)
            output.append(buffer.data(), static_cast<std::size_t>(count));
        else if (count == 0 || errno != EINTR)
            endOfOutput = true;
    }

    if (endOfOutput && reapBefore(child, deadline))
        return output;
    kill(-child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return std::nullopt;
}

std::string replaceProcess(const std::string& program, std::span<const std::string> argv)
{
    std::vector<char*> list = cArgumentList(argv);
    execv(program.c_str(), list.data());
    return std::strerror(errno);
}

} // namespace zendrix::adapter
