// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace zendrix {

// What a job is handed to learn whether it is to stop. A job asks between its batches of work;
// once the answer is yes, the job stops at once, and whatever it made is dropped.
class Cancellation
{
public:
    bool isRequested() const;

    // A cancellation that is never requested, for work that runs outside a queue.
    static const Cancellation& never();

private:
    friend class WorkQueue;
    struct State;
    explicit Cancellation(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    std::shared_ptr<State> m_state;
};

// Runs jobs off the window's thread and hands their results back to it, so that the window
// never waits on a disk or a process. Jobs run in the order they were posted on at most
// `threads` threads of the queue's own; a job that never returns (a share that stops answering)
// holds its thread, and the next jobs run on the others. Each job hands back a delivery, which
// runs on the queue's thread once the job is done: unless the job was cancelled first, and
// never after the queue is gone. Nothing waits for a job, not even the queue's destruction or
// the program's exit: a cancelled job stops at its next question and frees what it made.
class WorkQueue : public QObject
{
    Q_OBJECT

public:
    using Delivery = std::function<void()>;
    // Called on a thread of the queue; returns what to run on the queue's thread, or nothing.
    using Job = std::function<Delivery(const Cancellation& cancellation)>;
    using Ticket = quint64;

    explicit WorkQueue(int threads, QObject* parent = nullptr);
    ~WorkQueue() override;

    // Queues `job` and returns its ticket.
    Ticket post(Job job);
    // The job's delivery will not run; a job under way is asked to stop.
    void cancel(Ticket ticket);
    // Takes back the cancellation of a job that has not yet stopped, so that its delivery runs
    // after all; false when the job has stopped or its delivery was dropped.
    bool revive(Ticket ticket);
    // Whether the job has yet to come back, cancelled or not.
    bool isUnderWay(Ticket ticket) const { return m_unreturned.contains(ticket); }

    // Deliveries wait while held, and run in the order they came once released: a message box
    // of the window is open.
    void setHeld(bool held);
    // Whether deliveries have come and wait for the hold to end.
    bool hasHeld() const { return m_holding && !m_held.isEmpty(); }

    // Whether every job posted and not cancelled has run and its delivery has run.
    bool isSettled() const;

signals:
    // The queue has become settled.
    void settled();

private:
    struct Shared;

    // What each thread of the queue runs until the queue goes.
    static void runJobs(const std::shared_ptr<Shared>& shared);
    void arrived(Ticket ticket, const Delivery& delivery);
    void runHeld();
    void checkSettled();

    std::shared_ptr<Shared> m_shared;
    Ticket m_lastTicket = 0;
    // The jobs that have not come back yet, whatever became of them.
    QHash<Ticket, std::shared_ptr<Cancellation::State>> m_unreturned;
    // The jobs whose delivery is still to run, in the order they were posted.
    QList<Ticket> m_awaited;
    QList<std::pair<Ticket, Delivery>> m_held;
    bool m_holding = false;
    bool m_announced = true;
};

} // namespace zendrix
