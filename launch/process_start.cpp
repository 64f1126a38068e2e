// The one place where the program starts another process. Only the POSIX start exists.

#include "launch/process_start.h"

#include "names/name_codec.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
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

bool isExecutableFile(const QFileInfo& candidate)
{
    return candidate.isFile() && candidate.isExecutable();
}

// Collects a child once it has ended, so that no zombie is left while the front-end runs. The
// kernel makes a process descriptor readable when the child ends, and the event loop of the
// user-interface thread collects the child then, as one more event: no thread, and the SIGCHLD
// disposition stays as it is (QProcess keeps its own child handling). Where there is no process
// descriptor (kernels before 5.3) or no event loop, a small detached thread waits instead.
int openProcessDescriptor(pid_t child)
{
    // Called directly: glibc's own wrapper is missing from some releases.
    return static_cast<int>(syscall(SYS_pidfd_open, child, 0));
}

void reapWhenEnded(pid_t child)
{
    QCoreApplication* application = QCoreApplication::instance();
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
int spawnDetached(const QString& filePath, const ProgramCall& call)
{
    // The exact bytes of each name: a stray byte of a file name reaches the program as itself.
    const QByteArray path = encodeName(filePath);
    std::vector<QByteArray> encodedArguments;
    encodedArguments.reserve(call.arguments.size() + 1);
    encodedArguments.push_back(encodeName(call.program));
    for (const QString& argument : call.arguments)
        encodedArguments.push_back(encodeName(argument));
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

    pid_t child = 0;
    const int error =
        posix_spawn(&child, path.constData(), &fileActions, &attributes, argv.data(), environ);
    if (error == 0)
        reapWhenEnded(child);
    return error;
}

} // namespace

ProgramCall splitCommandText(const QString& commandText)
{
    const qsizetype firstSpace = commandText.indexOf(u' ');
    if (firstSpace < 0)
        return {commandText, {}};
    return {commandText.left(firstSpace),
            commandText.mid(firstSpace + 1).split(u' ', Qt::SkipEmptyParts)};
}

FoundProgram findProgram(const QString& program)
{
    QStringList candidates;
    if (program.contains(u'/')) {
        candidates.append(program);
    } else {
        candidates.append(QDir::current().filePath(program));
        const QStringList pathFolders = qEnvironmentVariable("PATH").split(u':');
        for (const QString& folder : pathFolders)
            candidates.append(QDir(folder.isEmpty() ? u"."_s : folder).filePath(program));
    }

    bool foundButNotExecutable = false;
    for (const QString& candidate : std::as_const(candidates)) {
        const QFileInfo info(candidate);
        if (isExecutableFile(info))
            return {candidate, {}};
        foundButNotExecutable = foundButNotExecutable || info.exists();
    }
    if (foundButNotExecutable)
        return {{}, u"not an executable file"_s};
    return {{},
            program.contains(u'/') ? u"no such file"_s
                                   : u"not found in the current folder or on PATH"_s};
}

bool startDetachedProgram(const QString& commandText)
{
    const ProgramCall call = splitCommandText(commandText);
    if (call.program.isEmpty()) {
        reportFailure(call.program, u"the command line names no program"_s);
        return false;
    }
    const FoundProgram found = findProgram(call.program);
    if (found.filePath.isEmpty()) {
        reportFailure(call.program, found.problem);
        return false;
    }
    const int error = spawnDetached(found.filePath, call);
    if (error != 0) {
        reportFailure(call.program, QString::fromLocal8Bit(std::strerror(error)));
        return false;
    }
    return true;
}

} // namespace zendrix
