// SPDX-License-Identifier: GPL-3.0-or-later
// Where the front-end finds the program a game start names, and starts it detached.

#include "launch/process_start.h"

#include "names/name_codec.h"
#include "process/spawn.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QThread>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

// QT_LOGGING_RULES="zendrix.launch.warning=false" silences it.
Q_LOGGING_CATEGORY(launchLog, "zendrix.launch")

void reportFailure(const QString& program, const QString& reason)
{
    qCWarning(launchLog).noquote().nospace() << "Cannot start \"" << program << "\": " << reason;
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

// What the system is given of a text: its bytes (systemBytes()).
std::string systemString(const QString& text)
{
    const QByteArray bytes = systemBytes(text);
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// A started game, until it is collected. Stopped only by its own end: when the application goes
// first, the game is let go as it is, and the system collects it once the front-end has ended.
class GameReaper : public QObject
{
public:
    GameReaper(process::Child child, QObject* parent)
        : QObject(parent), m_child(std::move(child)),
          m_ended(m_child.endDescriptor(), QSocketNotifier::Read)
    {
        connect(&m_ended, &QSocketNotifier::activated, this, [this] {
            if (!m_child.reapIfEnded())
                return;
            m_ended.setEnabled(false);
            deleteLater();
        });
    }
    ~GameReaper() override
    {
        m_ended.setEnabled(false);
        m_child.release();
    }

private:
    process::Child m_child;
    QSocketNotifier m_ended;
};

// A child on its way to the application's thread, let go should it never arrive.
struct ChildInTransit
{
    process::Child child;
    ~ChildInTransit() { child.release(); }
};

// Collects a child once it has ended, so that no zombie is left while the front-end runs. The
// kernel makes a process descriptor readable when the child ends, and the event loop of the
// application's thread collects the child then, as one more event: no thread waits for it, and
// the SIGCHLD disposition stays as it is (QProcess keeps its own child handling). A start made
// off that thread hands the child over to it. Where there is no process descriptor (kernels
// before 5.3) or no event loop, the child is let go, and collected by the system once the
// front-end has ended.
void reapWhenEnded(process::Child child)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || child.endDescriptor() < 0) {
        child.release();
        return;
    }
    if (QThread::currentThread() != application->thread()) {
        auto transit = std::make_shared<ChildInTransit>();
        transit->child = std::move(child);
        QMetaObject::invokeMethod(application, [transit, application] {
            new GameReaper(std::move(transit->child), application);
        });
        return;
    }
    new GameReaper(std::move(child), application);
}

// The program in a session of its own, so that closing the terminal or pressing Ctrl+C there
// does not end it with the front-end; its standard output and error are the front-end's, its
// input the null device. posix_spawn (process/spawn.h) starts it from a vfork-like clone, so the
// call blocks for about the same short time however much memory the front-end holds; fork, as
// QProcess::startDetached uses it, copies the page tables and grows slower with the front-end's
// size. Returns 0 or an errno value.
int spawnDetached(const QString& filePath, const QString& program, const QStringList& arguments,
                  const QList<std::pair<QString, QString>>& variables)
{
    process::Program detached{systemString(filePath), {systemString(program)}};
    for (const QString& argument : arguments)
        detached.arguments.push_back(systemString(argument));
    for (const auto& [name, value] : variables)
        detached.set.emplace_back(systemString(name), systemString(value));
    detached.group = process::Group::Session;
    process::Started started = process::spawn(detached);
    if (started.error == 0)
        reapWhenEnded(std::move(started.child));
    return started.error;
}

} // namespace

bool isSameFile(const QString& one, const QString& other)
{
    std::error_code error;
    return std::filesystem::equivalent(std::filesystem::path(systemBytes(one).toStdString()),
                                       std::filesystem::path(systemBytes(other).toStdString()),
                                       error);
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
        return {{}, u"not an executable file"_s, StartProblem::NotExecutable};
    if (program.contains(u'/'))
        return {{}, u"no such file"_s, StartProblem::NotFound};
    if (programFolder.isEmpty())
        return {{}, u"not found in the current folder or on PATH"_s, StartProblem::NotFound};
    return {{},
            u"not found in %1, the current folder or on PATH"_s.arg(programFolder),
            StartProblem::NotFound};
}

StartOutcome startDetachedProgram(const ProgramStart& start)
{
    if (start.program.isEmpty()) {
        const QString reason = u"no program was picked"_s;
        reportFailure(start.program, reason);
        return {StartProblem::NothingPicked, reason};
    }
    const FoundProgram found = findProgram(start.program, start.programFolder);
    if (found.filePath.isEmpty()) {
        reportFailure(start.program, found.problem);
        return {found.kind, found.problem};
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
        environment.append({start.emulatorVariable, emulator});
    }
    const int error = spawnDetached(filePath, program, start.arguments, environment);
    if (error != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(error));
        reportFailure(start.program, reason);
        return {StartProblem::NotStarted, reason};
    }
    return {};
}

} // namespace zendrix
