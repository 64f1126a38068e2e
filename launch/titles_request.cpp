// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/titles_request.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

// Today's emulator's answer is 2 MB; one many times larger is no list of machines.
constexpr qsizetype answerLimit = qsizetype(64) << 20;

// Ends the adapter and everything in its process group, the emulator it runs included. The
// group may not exist yet when the child has not reached its exec; the child itself is killed
// then, before it could start anything.
void killRequest(QProcess* process)
{
    const qint64 id = process->processId();
    if (id > 0)
        ::kill(-pid_t(id), SIGKILL);
    process->kill();
}

} // namespace

TitlesRequest::TitlesRequest(QObject* parent) : QObject(parent) {}

TitlesRequest::~TitlesRequest()
{
    stop();
    // The processes stopped are children of this object, killed but perhaps not yet collected:
    // collected here, so that none is left behind, not even as a zombie.
    for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly))
        process->waitForFinished();
}

bool TitlesRequest::isAsking() const
{
    return m_process != nullptr;
}

void TitlesRequest::ask(const AdapterRoute& route)
{
    stop();
    auto* process = new QProcess(this);
    m_process = process;
    m_answer.clear();
    process->setProgram(route.adapter);
    process->setArguments({u"--titles"_s});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!route.emulator.isEmpty())
        environment.insert(u"ZENDRIX_MAME"_s, route.emulator);
    process->setProcessEnvironment(environment);
    process->setStandardInputFile(QProcess::nullDevice());
    // The adapter's one line on why it has no list stays visible on a terminal.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A group of its own, so that the adapter is stopped with the emulator it runs; and the
    // adapter dies with the front-end, should the front-end itself be killed.
    process->setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        m_answer += process->readAllStandardOutput();
        if (m_answer.size() > answerLimit)
            stop();
    });
    connect(process, &QProcess::finished, this, [this, process] { finish(process); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(process);
    });
    process->start();
}

void TitlesRequest::finish(QProcess* process)
{
    if (process != m_process)
        return;
    m_process = nullptr;
    process->disconnect(this);
    process->deleteLater();
    const bool ended = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0 &&
                       process->error() != QProcess::FailedToStart;
    QByteArray answer = std::exchange(m_answer, {});
    if (!ended)
        return;
    answer += process->readAllStandardOutput();
    auto titles = std::make_shared<const MachineTitles>(MachineTitles::fromListing(answer));
    if (!titles->isEmpty())
        emit answered(std::move(titles));
}

void TitlesRequest::stop()
{
    QProcess* process = std::exchange(m_process, nullptr);
    m_answer.clear();
    if (!process)
        return;
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    killRequest(process);
    // Collected as soon as it has ended, without waiting here.
    connect(process, &QProcess::stateChanged, process, [process](QProcess::ProcessState state) {
        if (state == QProcess::NotRunning)
            process->deleteLater();
    });
}

} // namespace zendrix
