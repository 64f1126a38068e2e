// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/work_queue.h"

#include <QMetaObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace zendrix {

// A job's state, which both its thread and the queue's thread change. Cancelled becomes
// Abandoned once the job has learnt of it, and only then is the cancellation final.
struct Cancellation::State
{
    enum Value : int
    {
        Live,
        Cancelled,
        Abandoned,
    };
    std::atomic<int> value{Live};
};

bool Cancellation::isRequested() const
{
    int value = m_state->value.load(std::memory_order_acquire);
    while (value == State::Cancelled) {
        if (m_state->value.compare_exchange_weak(value, State::Abandoned,
                                                 std::memory_order_acq_rel))
            return true;
    }
    return value == State::Abandoned;
}

const Cancellation& Cancellation::never()
{
    static const Cancellation never(std::make_shared<State>());
    return never;
}

// What the queue's threads share with it. The queue may be gone by the time a job ends: the
// mutex keeps it from going while a delivery is posted to it, and Qt drops a posted delivery with
// its receiver.
struct WorkQueue::Shared
{
    struct Queued
    {
        Ticket ticket;
        Job job;
        std::shared_ptr<Cancellation::State> state;
    };

    std::mutex mutex;
    std::condition_variable wake;
    WorkQueue* owner = nullptr;
    bool closing = false;
    int threadLimit = 1;
    int threads = 0;
    int waiting = 0;
    std::deque<Queued> jobs;
};

WorkQueue::WorkQueue(int threads, QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
    m_shared->threadLimit = std::max(threads, 1);
}

WorkQueue::~WorkQueue()
{
    std::deque<Shared::Queued> dropped;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->owner = nullptr;
        m_shared->closing = true;
        dropped.swap(m_shared->jobs);
    }
    m_shared->wake.notify_all();
    for (const auto& state : std::as_const(m_unreturned)) {
        int live = Cancellation::State::Live;
        state->value.compare_exchange_strong(live, Cancellation::State::Cancelled);
    }
}

WorkQueue::Ticket WorkQueue::post(Job job)
{
    const Ticket ticket = ++m_lastTicket;
    auto state = std::make_shared<Cancellation::State>();
    m_unreturned.insert(ticket, state);
    m_awaited.append(ticket);
    m_announced = false;
    bool start = false;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->jobs.push_back({ticket, std::move(job), std::move(state)});
        // A thread of its own when every waiting thread has a job to take already: one that is
        // busy may never come back.
        start = m_shared->waiting < int(m_shared->jobs.size()) &&
                m_shared->threads < m_shared->threadLimit;
        if (start)
            ++m_shared->threads;
    }
    if (!start) {
        m_shared->wake.notify_one();
        return ticket;
    }
    try {
        std::thread([shared = m_shared] { runJobs(shared); }).detach();
    } catch (const std::system_error&) {
        // No thread could be made: the threads there are take the job in turn.
        const std::lock_guard lock(m_shared->mutex);
        --m_shared->threads;
    }
    return ticket;
}

void WorkQueue::runJobs(const std::shared_ptr<Shared>& shared)
{
    std::unique_lock lock(shared->mutex);
    while (!shared->closing) {
        if (shared->jobs.empty()) {
            ++shared->waiting;
            shared->wake.wait(lock, [&] { return shared->closing || !shared->jobs.empty(); });
            --shared->waiting;
            continue;
        }
        Shared::Queued queued = std::move(shared->jobs.front());
        shared->jobs.pop_front();
        lock.unlock();
        const Cancellation cancellation(queued.state);
        Delivery delivery;
        if (!cancellation.isRequested())
            delivery = queued.job(cancellation);
        queued.job = {};
        // What a job made after it was cancelled is freed here and now.
        if (cancellation.isRequested())
            delivery = {};
        lock.lock();
        if (WorkQueue* owner = shared->owner) {
            QMetaObject::invokeMethod(
                owner,
                [owner, ticket = queued.ticket, delivery = std::move(delivery)] {
                    owner->arrived(ticket, delivery);
                },
                Qt::QueuedConnection);
        }
    }
    --shared->threads;
}

void WorkQueue::cancel(Ticket ticket)
{
    if (const auto state = m_unreturned.value(ticket)) {
        int live = Cancellation::State::Live;
        state->value.compare_exchange_strong(live, Cancellation::State::Cancelled);
    }
    m_awaited.removeOne(ticket);
    m_held.removeIf([ticket](const auto& held) { return held.first == ticket; });
    // Checked once the caller is done, which is likely to post the job that replaces this one.
    QMetaObject::invokeMethod(this, &WorkQueue::checkSettled, Qt::QueuedConnection);
}

bool WorkQueue::revive(Ticket ticket)
{
    const auto state = m_unreturned.value(ticket);
    if (!state)
        return false;
    int cancelled = Cancellation::State::Cancelled;
    if (!state->value.compare_exchange_strong(cancelled, Cancellation::State::Live) &&
        cancelled != Cancellation::State::Live)
        return false;
    if (!m_awaited.contains(ticket))
        m_awaited.append(ticket);
    m_announced = false;
    return true;
}

void WorkQueue::setHeld(bool held)
{
    m_holding = held;
    if (!held)
        runHeld();
}

bool WorkQueue::isSettled() const
{
    return m_awaited.isEmpty() && m_held.isEmpty();
}

void WorkQueue::arrived(Ticket ticket, const Delivery& delivery)
{
    m_unreturned.remove(ticket);
    if (!m_awaited.contains(ticket))
        return;
    m_held.append({ticket, delivery});
    runHeld();
}

void WorkQueue::runHeld()
{
    // A delivery may open a message box, which holds the queue and runs the event loop until it
    // is dismissed: what comes meanwhile waits, and runs after it in order.
    while (!m_holding && !m_held.isEmpty()) {
        const auto [ticket, delivery] = m_held.takeFirst();
        m_awaited.removeOne(ticket);
        if (delivery)
            delivery();
    }
    checkSettled();
}

void WorkQueue::checkSettled()
{
    if (m_announced || !isSettled())
        return;
    m_announced = true;
    emit settled();
}

} // namespace zendrix
