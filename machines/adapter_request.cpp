// SPDX-License-Identifier: GPL-3.0-or-later
#include "machines/adapter_request.h"

#include "names/name_codec.h"
#include "process/group_stop.h"
#include "process/spawn.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace zendrix {

namespace {

std::string systemString(const QString& text)
{
    const QByteArray bytes = encodeName(text);
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// Where the system gives no descriptor of a child's end (kernels before 5.3), how often it is
// looked at.
constexpr int endLookMilliseconds = 50;

// What the request wants of its adapter while its start is away (RequestStart::offload).
enum Fate : int
{
    Wanted,
    Stopped,
    // Asked to end by itself (RunningRequest::end()).
    Ending,
};

// An adapter started through the offload, on its way back. Should it never arrive (its request
// gone, or the queue that was to hand it back), it is ended as its request would have ended it:
// asked to end by itself and let go when the request was, else killed and collected.
struct Arriving
{
    process::Started started;
    std::shared_ptr<std::atomic<int>> fate;

    ~Arriving()
    {
        if (fate->load() != Ending)
            return;
        started.child.input.reset();
        started.child.signal(SIGTERM);
        started.child.release();
    }
};

process::Program programOf(const RequestStart& start)
{
    process::Program program{systemString(start.adapter), {systemString(start.adapter)}};
    for (const QString& argument : start.arguments)
        program.arguments.push_back(systemString(argument));
    for (const auto& [name, value] : start.environment)
        program.set.emplace_back(systemString(name), systemString(value));
    program.input = start.takesInput ? process::Stream::Pipe : process::Stream::Null;
    program.output = process::Stream::Pipe;
    return program;
}

} // namespace

struct RunningRequest::Running
{
    process::Child child;
    std::unique_ptr<QSocketNotifier> output;
    std::unique_ptr<QSocketNotifier> input;
    std::unique_ptr<QSocketNotifier> ended;
    std::unique_ptr<QTimer> endLook;
    QByteArray queued;
    bool closeWhenWritten = false;
    bool stopped = false;
    // Asked to end by itself (end()), with this grace.
    bool ending = false;
    std::chrono::milliseconds grace{};
    // While its start is away: whether it takes input, and what is wanted of it (Fate).
    bool pending = false;
    bool takesInput = false;
    std::shared_ptr<std::atomic<int>> fate = std::make_shared<std::atomic<int>>(Wanted);
    // Once it is stopped or asked to end: its group's stop, stepped when it has ended and when
    // `stopStep` says the stop's next step is due, so that this thread never waits.
    std::unique_ptr<process::GroupStop> stopping;
    std::unique_ptr<QTimer> stopStep;
};

RunningRequest::RunningRequest(std::unique_ptr<Running> running, QObject* parent)
    : QObject(parent), m_running(std::move(running))
{
    if (!m_running->pending)
        watch();
}

void RunningRequest::watch()
{
    Running& r = *m_running;
    r.output = std::make_unique<QSocketNotifier>(r.child.output.get(), QSocketNotifier::Read);
    connect(r.output.get(), &QSocketNotifier::activated, this, &RunningRequest::readOutput);
    if (r.child.input.get() >= 0) {
        r.input = std::make_unique<QSocketNotifier>(r.child.input.get(), QSocketNotifier::Write);
        r.input->setEnabled(false);
        connect(r.input.get(), &QSocketNotifier::activated, this, &RunningRequest::writeInput);
    }
    if (r.child.endDescriptor() >= 0) {
        r.ended = std::make_unique<QSocketNotifier>(r.child.endDescriptor(), QSocketNotifier::Read);
        connect(r.ended.get(), &QSocketNotifier::activated, this, &RunningRequest::checkEnd);
    } else {
        r.endLook = std::make_unique<QTimer>();
        connect(r.endLook.get(), &QTimer::timeout, this, &RunningRequest::checkEnd);
        r.endLook->start(endLookMilliseconds);
    }
}

RunningRequest::~RunningRequest()
{
    // The notifiers go before the descriptors they watch; the child, should it still run, is
    // killed with its group and collected as it goes, unless it was asked to end by itself:
    // a kill now would leave what it started in groups of its own running.
    m_running->output.reset();
    m_running->input.reset();
    m_running->ended.reset();
    m_running->endLook.reset();
    m_running->stopStep.reset();
    if (m_running->ending)
        m_running->child.release();
    else
        m_running->fate->store(Stopped);
}

bool RunningRequest::write(const QByteArray& bytes)
{
    Running& r = *m_running;
    const bool takesInput = r.pending ? r.takesInput : r.child.input.get() >= 0;
    if (r.stopped || !takesInput || r.closeWhenWritten)
        return false;
    r.queued += bytes;
    writeInput();
    return r.pending || r.child.input.get() >= 0;
}

void RunningRequest::closeInput()
{
    m_running->closeWhenWritten = true;
    writeInput();
}

// The notifiers are only ever disabled while the request lives, never deleted: one may be the
// sender of the signal that is being handled.
void RunningRequest::writeInput()
{
    Running& r = *m_running;
    if (r.child.input.get() < 0)
        return;
    while (!r.queued.isEmpty()) {
        const ssize_t written = process::writeWithoutPipeSignal(
            r.child.input.get(), std::string_view(r.queued.constData(), r.queued.size()));
        if (written > 0) {
            r.queued.remove(0, qsizetype(written));
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            r.input->setEnabled(true);
            return;
        }
        // Its reader has gone: nothing more reaches it.
        r.queued.clear();
        r.closeWhenWritten = true;
    }
    r.input->setEnabled(false);
    if (r.closeWhenWritten)
        r.child.input.reset();
}

void RunningRequest::readOutput()
{
    Running& r = *m_running;
    std::array<char, 65536> buffer{};
    while (r.child.output.get() >= 0 && !r.stopped) {
        const ssize_t count = ::read(r.child.output.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (count <= 0) {
            r.output->setEnabled(false);
            r.child.output.reset();
            return;
        }
        emit answered(QByteArray(buffer.data(), qsizetype(count)));
    }
}

void RunningRequest::checkEnd()
{
    Running& r = *m_running;
    if (r.stopping) {
        if (!r.stopping->step()) {
            stepStopWhenDue();
            return;
        }
        quieten();
        deleteLater();
        return;
    }
    if (!r.child.peekEnd())
        return;
    // Nothing of its group outlives it; all it wrote is in the pipe now, and stays there once
    // it is reaped.
    const std::optional<process::End> end =
        process::GroupStop(r.child, std::chrono::milliseconds(0), process::Leftovers::Killed)
            .step();
    readOutput();
    quieten();
    r.stopped = true;
    emit finished(end && end->exited && end->code == 0);
}

void RunningRequest::quieten()
{
    Running& r = *m_running;
    if (r.ended)
        r.ended->setEnabled(false);
    if (r.endLook)
        r.endLook->stop();
    if (r.stopStep)
        r.stopStep->stop();
    if (r.output)
        r.output->setEnabled(false);
    if (r.input)
        r.input->setEnabled(false);
}

void RunningRequest::stopGroup(std::chrono::milliseconds grace)
{
    Running& r = *m_running;
    r.stopping = std::make_unique<process::GroupStop>(r.child, grace, process::Leftovers::Killed);
    r.stopStep = std::make_unique<QTimer>();
    r.stopStep->setSingleShot(true);
    r.stopStep->setTimerType(Qt::PreciseTimer);
    connect(r.stopStep.get(), &QTimer::timeout, this, &RunningRequest::checkEnd);
    stepStopWhenDue();
}

void RunningRequest::stepStopWhenDue()
{
    Running& r = *m_running;
    const process::Clock::time_point due = r.stopping->nextStep();
    if (due != process::Clock::time_point::max())
        r.stopStep->start(process::millisecondsUntil(due));
}

void RunningRequest::stopReporting()
{
    Running& r = *m_running;
    r.stopped = true;
    if (r.output)
        r.output->setEnabled(false);
    if (r.input)
        r.input->setEnabled(false);
    r.queued.clear();
}

void RunningRequest::stop()
{
    Running& r = *m_running;
    if (r.stopped)
        return;
    stopReporting();
    r.fate->store(Stopped);
    // One whose start is away is stopped as it comes (begin()).
    if (!r.pending)
        stopGroup(std::chrono::milliseconds(0));
}

void RunningRequest::end(std::chrono::milliseconds grace)
{
    Running& r = *m_running;
    if (r.stopped)
        return;
    stopReporting();
    r.child.input.reset();
    r.ending = true;
    if (QCoreApplication* application = QCoreApplication::instance();
        application != nullptr && application->thread() == thread())
        setParent(application);
    r.grace = grace;
    r.fate->store(Ending);
    if (!r.pending)
        stopGroup(grace);
}

void RunningRequest::begin(process::Started&& started)
{
    Running& r = *m_running;
    r.pending = false;
    if (started.error != 0) {
        if (r.stopped) {
            deleteLater();
            return;
        }
        r.stopped = true;
        emit finished(false);
        return;
    }
    r.child = std::move(started.child);
    watch();
    if (!r.stopped) {
        writeInput();
        return;
    }
    // Stopped or asked to end while away: it says nothing, and goes once its group's stop, which
    // its end's notifier steps, is done.
    r.output->setEnabled(false);
    if (r.input)
        r.input->setEnabled(false);
    if (r.ending)
        r.child.input.reset();
    stopGroup(r.ending ? r.grace : std::chrono::milliseconds(0));
}

StartedRequest startRequest(const RequestStart& start, QObject* parent)
{
    const process::Program program = programOf(start);
    auto running = std::make_unique<RunningRequest::Running>();
    if (start.offload) {
        running->pending = true;
        running->takesInput = start.takesInput;
        const std::shared_ptr<std::atomic<int>> fate = running->fate;
        auto* request = new RunningRequest(std::move(running), parent);
        start.offload([program, fate, request = QPointer<RunningRequest>(request)] {
            auto arriving = std::make_shared<Arriving>();
            arriving->fate = fate;
            // A request stopped before its turn starts nothing, and goes when told so.
            if (fate->load() == Wanted)
                arriving->started = process::spawn(program);
            else
                arriving->started.error = ECANCELED;
            return std::function<void()>([request, arriving] {
                if (request)
                    request->begin(std::move(arriving->started));
            });
        });
        return {request, {}};
    }
    process::Started started = process::spawn(program);
    if (started.error != 0)
        return {nullptr, QString::fromLocal8Bit(std::strerror(started.error))};
    running->child = std::move(started.child);
    return {new RunningRequest(std::move(running), parent), {}};
}

RequestStart requestThrough(const AdapterRoute& route, std::string_view option)
{
    RequestStart request{route.adapter,
                         {QString::fromUtf8(option.data(), qsizetype(option.size()))}};
    if (!route.emulator.isEmpty())
        request.environment.append({route.emulatorVariable, route.emulator});
    return request;
}

} // namespace zendrix
