// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

namespace zendrix {

namespace process {
struct Started;
}

// Where a request's start runs when it may not run where it is asked: the window's thread makes
// no file-system call, and a start is an exec of a path, which a held disk holds. `start` runs
// there (the window's work queue), and what it hands back runs on the thread that asked, or
// never once that is gone.
using RequestOffload = std::function<void(std::function<std::function<void()>()> start)>;

// A request put to an adapter, such as `zendrix-mame --titles`: the adapter, its arguments after
// its name, the variables set for it in place of the front-end's own of those names, and whether
// the front-end writes to its standard input (else that is the null device), and where it is
// started: at once where it is asked when `offload` is empty.
struct RequestStart
{
    QString adapter;
    QStringList arguments;
    QList<std::pair<QString, QString>> environment = {};
    bool takesInput = false;
    RequestOffload offload = {};
};

class RunningRequest;

struct StartedRequest
{
    // Null when nothing was started; owned by the parent it was given.
    RunningRequest* request = nullptr;
    // Why nothing was started, in the system's words; empty when it was.
    QString problem;
};

// An adapter that answers a request, started by startRequest(): in a process group of its own
// with whatever it starts, its standard output read as it comes and its standard error the
// front-end's. Everything happens as events of the event loop of the thread that started it,
// which never waits for it, but for destroying one that still runs and was not asked to end:
// that kills its group and collects it, which a killed process lets happen at once. One started
// through an offload (RequestStart::offload) is there at once, and its adapter once the start
// has come back: until then what is written to it is queued, and stop() or end() keep the start
// from running, or end its adapter as it comes. One whose start fails then finishes, unsucceeded.
class RunningRequest : public QObject
{
    Q_OBJECT

public:
    ~RunningRequest() override;

    // Queues `bytes` for its standard input, written as it takes them; false when it has no
    // standard input of the front-end's, or it was closed, or its reader has gone.
    bool write(const QByteArray& bytes);
    // Closes its standard input once what is queued is written.
    void closeInput();
    // Ends it and everything in its group; it says nothing more, and deletes itself once it has
    // ended and been collected.
    void stop();
    // Asks it to end by itself, for an adapter that ends what it started in groups of its own,
    // which a kill of its group would not reach: its standard input is closed and its group
    // sent SIGTERM at once, and SIGKILL if it is still there `grace` later. It says nothing
    // more, and from now on the application owns it, so that it outlives its parent: it deletes
    // itself once it has ended and been collected, and should the application go first, it is
    // let go to end by itself and be collected by the system.
    void end(std::chrono::milliseconds grace);

signals:
    // A piece of its standard output, in order.
    void answered(const QByteArray& bytes);
    // It ended by itself, its standard output read to the end: `succeeded` when with status 0.
    void finished(bool succeeded);

private:
    struct Running;
    explicit RunningRequest(std::unique_ptr<Running> running, QObject* parent);
    void readOutput();
    void writeInput();
    void checkEnd();
    // Says nothing more of it.
    void stopReporting();
    // Its adapter, or why it could not be started, back from the offload.
    void begin(process::Started&& started);
    // Watches its adapter's streams and end.
    void watch();
    // Its group's stop (process::GroupStop): a termination and a kill `grace` later, or a kill
    // at once; whatever of the group is left once it has ended is killed then.
    void stopGroup(std::chrono::milliseconds grace);
    void stepStopWhenDue();
    // Nothing more is read, written or looked at.
    void quieten();

    std::unique_ptr<Running> m_running;

    friend StartedRequest startRequest(const RequestStart& start, QObject* parent);
};

// Starts the request (process/spawn.h: no shell, the three standard streams as above and no
// other descriptor of the front-end's, no signal blocked or ignored), as a child of `parent`;
// through its offload, when it has one, after which `problem` is always empty.
StartedRequest startRequest(const RequestStart& start, QObject* parent);

// The seam through which the front-end puts its requests to adapters (PlatformServices): tests
// hand in their own.
using RequestStarter = std::function<StartedRequest(const RequestStart& start, QObject* parent)>;

// How a picked emulator is reached through the adapter that speaks for its family, such as
// zendrix-mame for today's emulator (handoff/mame_handoff.h).
struct AdapterRoute
{
    // The adapter to run.
    QString adapter;
    // The emulator it is to run, handed over in `emulatorVariable`; empty when the adapter
    // itself was picked and finds its emulator on its own.
    QString emulator;
    QString emulatorVariable;

    bool operator==(const AdapterRoute&) const = default;
};

// The request of `option` (handoff::titlesOption, handoff::auditOption) to the route's adapter,
// with the emulator it is to ask in the route's variable when there is one.
RequestStart requestThrough(const AdapterRoute& route, std::string_view option);

} // namespace zendrix
