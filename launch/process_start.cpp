// SPDX-License-Identifier: GPL-3.0-or-later
// The one place where the program starts another process. Only the POSIX start exists.

#include "launch/process_start.h"

#include "handoff/mame_handoff.h"
#include "names/name_codec.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

void reportFailure(const QString& program, const QString& reason)
{
    qWarning().noquote().nospace() << "Cannot start \"" << program << "\": " << reason;
}

// The bytes the system knows a name by. Every path, argument and variable value that reaches the
// system goes through here, so that a name reaches it as the file lists read it: byte for byte,
// a stray byte of a name that is not valid UTF-8 included (names/name_codec.h).
QByteArray systemBytes(const QString& name)
{
    return encodeName(name);
}

enum class Candidate
{
    Missing,
    NotExecutable,
    Executable,
};

// Asked of the system by the name's bytes, which QFileInfo cannot be given.
Candidate examine(const QString& path)
{
    const QByteArray bytes = systemBytes(path);
    struct stat status = {};
    if (::stat(bytes.constData(), &status) != 0)
        return Candidate::Missing;
    return S_ISREG(status.st_mode) && ::access(bytes.constData(), X_OK) == 0
               ? Candidate::Executable
               : Candidate::NotExecutable;
}

// The absolute path with every link and "." or ".." resolved; empty when the system cannot
// resolve it.
QString realPath(const QString& path)
{
    char resolved[PATH_MAX];
    if (::realpath(systemBytes(path).constData(), resolved) == nullptr)
        return {};
    return decodeName(QByteArrayView(resolved));
}

// The front-end's environment with `variables` set: an entry of the same name is left out.
// Returns the entries to pass; `added` keeps the bytes of the new ones alive.
std::vector<char*> environmentWith(const QList<std::pair<QString, QString>>& variables,
                                   std::vector<QByteArray>& added)
{
    std::vector<QByteArray> prefixes;
    for (const auto& [name, value] : variables) {
        prefixes.push_back(systemBytes(name) + '=');
        added.push_back(prefixes.back() + systemBytes(value));
    }
    std::vector<char*> entries;
    for (char** entry = environ; *entry; ++entry) {
        const QByteArrayView text(*entry);
        const bool replaced =
            std::any_of(prefixes.begin(), prefixes.end(),
                        [text](const QByteArray& prefix) { return text.startsWith(prefix); });
        if (!replaced)
            entries.push_back(*entry);
    }
    for (QByteArray& entry : added)
        entries.push_back(entry.data());
    entries.push_back(nullptr);
    return entries;
}

// A descriptor that becomes readable when the child ends; -1 where the kernel has none (before
// 5.3). Called directly: glibc's own wrapper is missing from some releases.
int openProcessDescriptor(pid_t child)
{
    return static_cast<int>(syscall(SYS_pidfd_open, child, 0));
}

// Collects a child once it has ended, so that no zombie is left while the front-end runs. The
// kernel makes a process descriptor readable when the child ends, and the event loop of the
// user-interface thread collects the child then, as one more event: no thread, and the SIGCHLD
// disposition stays as it is (QProcess keeps its own child handling). Where there is no process
// descriptor (kernels before 5.3) or no event loop, a small detached thread waits instead.
void reapWhenEnded(pid_t child)
{
    QCoreApplication* application = QCoreApplication::instance();
    // A start made off the user-interface thread hands the child over to that thread's loop.
    if (application && QThread::currentThread() != application->thread()) {
        QMetaObject::invokeMethod(application, [child] { reapWhenEnded(child); });
        return;
    }
    const int descriptor = application ? openProcessDescriptor(child) : -1;
    if (descriptor >= 0) {
        auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, application);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, child] {
            notifier->setEnabled(false);
            waitpid(child, nullptr, WNOHANG);
            close(static_cast<int>(notifier->socket()));
            notifier->deleteLater();
        });
        return;
    }
    try {
        std::thread([child] {
            while (waitpid(child, nullptr, 0) == -1 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Then the child is collected when the front-end ends.
    }
}

// posix_spawn starts the child from a vfork-like clone, so the call blocks for about the same
// short time however much memory the front-end holds; fork, as QProcess::startDetached uses it,
// copies the page tables and grows slower with the front-end's size. Returns 0 or an errno value.
int spawnDetached(const QString& filePath, const QString& program, const QStringList& arguments,
                  const QList<std::pair<QString, QString>>& variables)
{
    const QByteArray path = systemBytes(filePath);
    std::vector<QByteArray> encodedArguments;
    encodedArguments.reserve(arguments.size() + 1);
    encodedArguments.push_back(systemBytes(program));
    for (const QString& argument : arguments)
        encodedArguments.push_back(systemBytes(argument));
    std::vector<char*> argv;
    argv.reserve(encodedArguments.size() + 1);
    for (QByteArray& argument : encodedArguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fileActions;
    posix_spawn_file_actions_init(&fileActions);
    const auto destroyFileActions =
        qScopeGuard([&fileActions] { posix_spawn_file_actions_destroy(&fileActions); });
    // Standard output and error stay with the front-end's; no other descriptor reaches the child.
    posix_spawn_file_actions_addopen(&fileActions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&fileActions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    const auto destroyAttributes =
        qScopeGuard([&attributes] { posix_spawnattr_destroy(&attributes); });
    // A session of its own keeps the child out of the terminal's job control, so closing the
    // terminal or pressing Ctrl+C there does not end it with the front-end. Every signal starts
    // unblocked and with its default action, whatever the front-end ignores.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t allSignals;
    sigfillset(&allSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<QByteArray> addedVariables;
    std::vector<char*> environment = environmentWith(variables, addedVariables);

    pid_t child = 0;
    const int error = posix_spawn(&child, path.constData(), &fileActions, &attributes, argv.data(),
                                  environment.data());
    if (error == 0)
        reapWhenEnded(child);
    return error;
}

} // namespace

bool isSameFile(const QString& one, const QString& other)
{
    struct stat first = {};
    struct stat second = {};
    return ::stat(systemBytes(one).constData(), &first) == 0 &&
           ::stat(systemBytes(other).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

FoundProgram findProgram(const QString& program, const QString& programFolder)
{
    QStringList candidates;
    if (program.contains(u'/')) {
        candidates.append(program);
    } else {
        if (!programFolder.isEmpty())
            candidates.append(QDir(programFolder).filePath(program));
        // Relative, so that the current folder's own name need not be spelled out.
        candidates.append(u"./"_s + program);
        const QStringList pathFolders = decodeName(qgetenv("PATH")).split(u':');
        for (const QString& folder : pathFolders)
            candidates.append(QDir(folder.isEmpty() ? u"."_s : folder).filePath(program));
    }

    bool foundButNotExecutable = false;
    for (const QString& candidate : std::as_const(candidates)) {
        const Candidate found = examine(candidate);
        if (found == Candidate::Executable)
            return {candidate, {}};
        foundButNotExecutable = foundButNotExecutable || found == Candidate::NotExecutable;
    }
    if (foundButNotExecutable)
        return {{}, u"not an executable file"_s};
    if (program.contains(u'/'))
        return {{}, u"no such file"_s};
    if (programFolder.isEmpty())
        return {{}, u"not found in the current folder or on PATH"_s};
    return {{}, u"not found in %1, the current folder or on PATH"_s.arg(programFolder)};
}

bool startDetachedProgram(const ProgramStart& start)
{
    if (start.program.isEmpty()) {
        reportFailure(start.program, u"no program was picked"_s);
        return false;
    }
    const FoundProgram found = findProgram(start.program, start.programFolder);
    if (found.filePath.isEmpty()) {
        reportFailure(start.program, found.problem);
        return false;
    }
    QString filePath = found.filePath;
    QString program = start.program;
    QList<std::pair<QString, QString>> environment = start.environment;
    // Through the adapter only when it is there and is not what was picked: a picked link to the
    // adapter is the adapter already.
    const QString emulator = start.adapter.isEmpty() ? QString() : realPath(found.filePath);
    if (!emulator.isEmpty() && examine(start.adapter) == Candidate::Executable &&
        !isSameFile(emulator, start.adapter)) {
        filePath = start.adapter;
        program = start.adapter;
        environment.append({QString::fromLatin1(handoff::emulatorVariable), emulator});
    }
    const int error = spawnDetached(filePath, program, start.arguments, environment);
    if (error != 0) {
        reportFailure(start.program, QString::fromLocal8Bit(std::strerror(error)));
        return false;
    }
    return true;
}

} // namespace zendrix
