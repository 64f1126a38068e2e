// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Starting a program by its arguments: the one way both programs start one, the front-end's game
// and requests and zendrix-mame's emulator, probe and requests alike. No shell is involved and
// nothing is split: each argument reaches the program as its bytes. The program gets exactly the
// three standard streams it is told of, each the caller's own, the null device or a pipe to the
// caller, and no other descriptor of the caller's; it starts in the process group it is told
// of, with the signal mask and the default actions it is told of (by default nothing blocked and
// every signal at its default action, as a program started from a shell gets them), and with the
// caller's environment changed as it is told. Nothing is thrown: a start that fails says why as
// the system's error number, and a start that succeeds hands back a Child, which ends and reaps
// the program unless it is reaped or released first.

#include "process/posix_parts.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <signal.h>
#include <sys/types.h>

namespace zendrix::process {

// What a standard stream of the program is.
enum class Stream
{
    // The caller's own.
    Inherited,
    // The null device: nothing to read, and what is written goes nowhere.
    Null,
    // A pipe whose other end the Child holds.
    Pipe,
};

// Which process group the program starts in.
enum class Group
{
    // The caller's: what stops the caller's group stops it too.
    Caller,
    // A new one that it leads, so that it can be ended with everything it starts.
    Own,
    // A new session that it leads, and its group: out of the terminal's job control, so that
    // closing the terminal or Ctrl+C there does not end it with the caller.
    Session,
};

inline sigset_t signalSet(std::initializer_list<int> numbers)
{
    sigset_t set;
    sigemptyset(&set);
    for (const int number : numbers)
        sigaddset(&set, number);
    return set;
}

inline sigset_t everySignal()
{
    sigset_t set;
    sigfillset(&set);
    return set;
}

struct Program
{
    // The file to run, as a path: it is not looked for on PATH.
    std::string path;
    // Its whole argument list, its name as it is to see it first.
    std::vector<std::string> arguments;
    // Its environment is the caller's without the variables named here and with these set,
    // each in place of the caller's of that name.
    std::vector<std::string> unset = {};
    std::vector<std::pair<std::string, std::string>> set = {};
    Stream input = Stream::Null;
    Stream output = Stream::Inherited;
    Stream error = Stream::Inherited;
    Group group = Group::Own;
    // The signals blocked as it starts; and those set to their default action, which for a
    // signal the caller ignores means it is not ignored (a handler never survives the start).
    sigset_t blocked = signalSet({});
    sigset_t defaulted = everySignal();
};

// How a program ended.
struct End
{
    // True when it exited with status `code`; false when signal `code` killed it.
    bool exited = false;
    int code = 0;
};

// A program started by spawn(), until it is reaped. Destroying one that has neither been reaped
// nor released kills it (its whole group when it leads one) and waits for it: a caller that may
// not wait, such as a window, reaps it once endDescriptor() says it has ended, or releases it.
class Child
{
public:
    Child() = default;
    // A child this process made by fork(), to be watched, ended and reaped as a started one.
    static Child adopt(pid_t id, bool leadsGroup);
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    // 0 for none.
    pid_t id() const { return m_id; }
    bool leadsGroup() const { return m_leadsGroup; }

    // The caller's ends of the streams that are pipes (-1 for the others): closed on exec and
    // not blocking. Writing to `input` once the program has gone fails with EPIPE, or with
    // SIGPIPE where the caller does not ignore that.
    FileDescriptor input;
    FileDescriptor output;
    FileDescriptor error;

    // Readable once the program has ended; -1 where the system gives no such descriptor
    // (kernels before 5.3).
    int endDescriptor() const { return m_ended.get(); }

    // Sends `signal` to the program, or to its whole group when it leads one; nothing once it
    // has been reaped or released, when its id may be another's.
    void signal(int signal) const;
    // How it ended, once it has, without reaping it: until then its id, and its group's, stay
    // its own, so that signal() still reaches what it left behind.
    std::optional<End> peekEnd() const;
    // Whether it has ended by `deadline`, without reaping it.
    bool waitUntil(Clock::time_point deadline) const;
    // Reaps it once it has ended; nothing while it runs.
    std::optional<End> reapIfEnded();
    // Waits for it to end and reaps it.
    End wait();
    // Lets it go as it is: nothing ends it or waits for it any more. The system reaps it once
    // this process has ended.
    void release();

private:
    void forget();

    pid_t m_id = 0;
    bool m_leadsGroup = false;
    FileDescriptor m_ended;
};

struct Started
{
    // Holds no program when the start failed.
    Child child;
    // 0 when it started; otherwise the system's reason, an errno value (ENOENT, EACCES,
    // ENOEXEC...), and nothing was started.
    int error = 0;
};

Started spawn(const Program& program);

} // namespace zendrix::process
