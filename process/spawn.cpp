// SPDX-License-Identifier: GPL-3.0-or-later
#include "process/spawn.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zendrix::process {

namespace {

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

// Whether the environment entry "NAME=value" is one of a variable named in `names`.
template <typename Names, typename NameOf>
bool namesOneOf(std::string_view entry, const Names& names, NameOf nameOf)
{
    for (const auto& item : names) {
        const std::string_view name = nameOf(item);
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
            return true;
    }
    return false;
}

// The caller's environment with the program's changes: the entries, null-terminated, as
// posix_spawn takes them; `added` holds the bytes of the new ones.
std::vector<char*> environmentOf(const Program& program, std::vector<std::string>& added)
{
    std::vector<char*> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (namesOneOf(text, program.unset,
                       [](const std::string& name) -> std::string_view { return name; }) ||
            namesOneOf(text, program.set,
                       [](const auto& variable) -> std::string_view { return variable.first; }))
            continue;
        entries.push_back(*entry);
    }
    added.reserve(program.set.size());
    for (const auto& [name, value] : program.set) {
        std::string& entry = added.emplace_back(name);
        entry += '=';
        entry += value;
        entries.push_back(entry.data());
    }
    entries.push_back(nullptr);
    return entries;
}

// One standard stream as the program gets it: a pipe's program end is made and set up here, the
// caller's end kept in `callerEnd`. Returns 0 or an errno value.
int giveStream(Stream stream, int target, SpawnSettings& settings, FileDescriptor& programEnd,
               FileDescriptor& callerEnd)
{
    switch (stream) {
    case Stream::Inherited:
        return 0;
    case Stream::Null:
        return posix_spawn_file_actions_addopen(&settings.fileActions, target, "/dev/null",
                                                target == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    case Stream::Pipe:
        break;
    }
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0)
        return errno;
    const bool programReads = target == STDIN_FILENO;
    programEnd = FileDescriptor(ends[programReads ? 0 : 1]);
    callerEnd = FileDescriptor(ends[programReads ? 1 : 0]);
    // The caller's end does not block; the program's is as a program expects it.
    fcntl(callerEnd.get(), F_SETFL, O_NONBLOCK);
    return posix_spawn_file_actions_adddup2(&settings.fileActions, programEnd.get(), target);
}

End endOf(int status)
{
    if (WIFEXITED(status))
        return {true, WEXITSTATUS(status)};
    return {false, WTERMSIG(status)};
}

} // namespace

Started spawn(const Program& program)
{
    SpawnSettings settings;
    // The program's ends of its pipes are closed here once it has its copies; the caller's are
    // handed over with the child.
    std::array<FileDescriptor, 3> programEnds;
    std::array<FileDescriptor, 3> callerEnds;
    const std::array<Stream, 3> streams{program.input, program.output, program.error};
    for (int target = 0; target < 3; ++target) {
        const auto at = std::size_t(target);
        if (const int error =
                giveStream(streams[at], target, settings, programEnds[at], callerEnds[at]))
            return {Child(), error};
    }
    // Whatever else the caller has open stays the caller's.
    posix_spawn_file_actions_addclosefrom_np(&settings.fileActions, STDERR_FILENO + 1);

    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    posix_spawnattr_setsigmask(&settings.attributes, &program.blocked);
    posix_spawnattr_setsigdefault(&settings.attributes, &program.defaulted);
    if (program.group == Group::Own) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&settings.attributes, 0);
    } else if (program.group == Group::Session) {
        flags |= POSIX_SPAWN_SETSID;
    }
    posix_spawnattr_setflags(&settings.attributes, flags);

    std::vector<char*> argv;
    argv.reserve(program.arguments.size() + 1);
    for (const std::string& argument : program.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> added;
    std::vector<char*> environment = environmentOf(program, added);

    pid_t id = 0;
    if (const int error = posix_spawn(&id, program.path.c_str(), &settings.fileActions,
                                      &settings.attributes, argv.data(), environment.data()))
        return {Child(), error};
    Started started{Child::adopt(id, program.group != Group::Caller), 0};
    started.child.input = std::move(callerEnds[0]);
    started.child.output = std::move(callerEnds[1]);
    started.child.error = std::move(callerEnds[2]);
    return started;
}

Child Child::adopt(pid_t id, bool leadsGroup)
{
    Child child;
    child.m_id = id;
    child.m_leadsGroup = leadsGroup;
    // Through syscall(): Debian 12's <sys/pidfd.h> declares pidfd_open() without C linkage.
    child.m_ended = FileDescriptor(static_cast<int>(syscall(SYS_pidfd_open, id, 0)));
    return child;
}

Child::Child(Child&& other) noexcept
    : input(std::move(other.input)), output(std::move(other.output)), error(std::move(other.error)),
      m_id(std::exchange(other.m_id, 0)), m_leadsGroup(other.m_leadsGroup),
      m_ended(std::move(other.m_ended))
{}

Child& Child::operator=(Child&& other) noexcept
{
    if (this != &other) {
        Child gone(std::move(*this));
        input = std::move(other.input);
        output = std::move(other.output);
        error = std::move(other.error);
        m_id = std::exchange(other.m_id, 0);
        m_leadsGroup = other.m_leadsGroup;
        m_ended = std::move(other.m_ended);
    }
    return *this;
}

Child::~Child()
{
    if (m_id == 0)
        return;
    signal(SIGKILL);
    wait();
}

void Child::signal(int signal) const
{
    if (m_id == 0)
        return;
    // A program may have left the group it led for another: it is reached all the same.
    if (!m_leadsGroup || kill(-m_id, signal) != 0)
        kill(m_id, signal);
}

std::optional<End> Child::peekEnd() const
{
    if (m_id == 0)
        return std::nullopt;
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(m_id), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid != m_id)
        return std::nullopt;
    return End{info.si_code == CLD_EXITED, info.si_status};
}

bool Child::waitUntil(Clock::time_point deadline) const
{
    // Where the system gives no descriptor of its end, it is looked at this often.
    constexpr int lookMilliseconds = 10;
    for (;;) {
        if (peekEnd())
            return true;
        if (Clock::now() >= deadline)
            return false;
        int timeout = millisecondsUntil(deadline);
        if (m_ended.get() < 0) {
            timeout = std::min(timeout, lookMilliseconds);
            poll(nullptr, 0, timeout);
        } else {
            pollfd ended{m_ended.get(), POLLIN, 0};
            poll(&ended, 1, timeout);
        }
    }
}

std::optional<End> Child::reapIfEnded()
{
    if (m_id == 0)
        return std::nullopt;
    int status = 0;
    pid_t reaped = 0;
    while ((reaped = waitpid(m_id, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (reaped != m_id)
        return std::nullopt;
    forget();
    return endOf(status);
}

End Child::wait()
{
    if (m_id == 0)
        return {};
    int status = 0;
    pid_t reaped = 0;
    while ((reaped = waitpid(m_id, &status, 0)) < 0 && errno == EINTR) {
    }
    forget();
    // Not this process's to reap (SIGCHLD ignored): how it ended is not known.
    return reaped < 0 ? End{} : endOf(status);
}

void Child::release()
{
    forget();
}

void Child::forget()
{
    m_id = 0;
    m_ended.reset();
}

} // namespace zendrix::process
