// SPDX-License-Identifier: GPL-3.0-or-later
// The work queue that runs jobs off the window's thread: deliveries in order on the queue's
// thread, cancelled ones dropped, a job that never returns holding one thread only, deliveries
// held while a message box is open, and a folder read that stops when it is cancelled.

#include "browse/folder_reading.h"
#include "browse/work_queue.h"

#include "folder_fixture.h"
#include "tests/support/deadline.h"
#include "tests/support/settling.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;
using namespace zendrix;
using zendrix::testing::waitUntilSettled;

namespace {

// A gate that jobs wait at until the test opens it.
struct Gate
{
    void open()
    {
        const std::lock_guard lock(mutex);
        opened = true;
        changed.notify_all();
    }
    // Called by a job: it is at the gate, and waits there.
    void pass()
    {
        std::unique_lock lock(mutex);
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [this] { return opened; });
    }
    // Whether `count` jobs wait at the gate, within the deadline.
    bool waitFor(int count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(zendrix::testing::deadlineMs),
                                [&] { return waiting >= count; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
    int waiting = 0;
};

// Whether `returned` is set within the deadline, waited for without the event loop.
bool returnedInTime(const std::atomic<bool>& returned)
{
    const QDeadlineTimer deadline(zendrix::testing::deadlineMs);
    while (!returned) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

class WorkQueueTest : public QObject
{
    Q_OBJECT

private slots:
    void deliveriesComeOnItsThreadOnceEachJobIsDone();
    void aCancelledJobDeliversNothing_data();
    void aCancelledJobDeliversNothing();
    void aJobThatNeverReturnsHoldsOneThread();
    void aRevivedJobDeliversAfterAll();
    void heldDeliveriesComeInOrderOnceReleased();
    void theQueueGoesWithoutWaitingForAJob();
    void aCancelledFolderReadHandsBackNothing();
};

void WorkQueueTest::deliveriesComeOnItsThreadOnceEachJobIsDone()
{
    WorkQueue queue(3);
    QStringList delivered;
    QList<bool> onItsThread;
    for (const QString& name : {u"first"_s, u"second"_s, u"third"_s}) {
        queue.post([&, name](const Cancellation&) {
            return WorkQueue::Delivery([&, name] {
                delivered << name;
                onItsThread << (QThread::currentThread() == queue.thread());
            });
        });
    }
    QVERIFY(!queue.isSettled());
    QVERIFY(waitUntilSettled(queue));

    delivered.sort();
    QCOMPARE(delivered, (QStringList{u"first"_s, u"second"_s, u"third"_s}));
    QCOMPARE(onItsThread, (QList<bool>{true, true, true}));
}

void WorkQueueTest::aCancelledJobDeliversNothing_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("askedToStop"); // whether the job learns of it

    QTest::newRow("before it starts") << u"before"_s << false;
    QTest::newRow("while it runs") << u"running"_s << true;
    QTest::newRow("once it is done") << u"done"_s << false;
    QTest::newRow("while its delivery is held") << u"held"_s << false;
}

void WorkQueueTest::aCancelledJobDeliversNothing()
{
    QFETCH(QString, when);
    QFETCH(bool, askedToStop);
    WorkQueue queue(1);
    Gate gate;
    std::atomic<bool> returned = false;
    bool learnt = false;
    int deliveries = 0;
    // In the first row a job ahead keeps the one thread busy, so that this one has not started
    // when it is cancelled.
    if (when == u"before")
        queue.post([&](const Cancellation&) {
            gate.pass();
            return WorkQueue::Delivery();
        });
    queue.setHeld(when == u"held");
    const WorkQueue::Ticket cancelled = queue.post([&](const Cancellation& cancellation) {
        if (when != u"done" && when != u"held")
            gate.pass();
        learnt = cancellation.isRequested();
        returned = true;
        return WorkQueue::Delivery([&] { ++deliveries; });
    });
    // Waited for without running the event loop, which would run the delivery.
    if (when == u"done")
        QVERIFY(returnedInTime(returned));
    else if (when == u"held")
        QVERIFY(QTest::qWaitFor([&] { return queue.hasHeld(); }, zendrix::testing::deadlineMs));
    else
        QVERIFY(gate.waitFor(1));

    queue.cancel(cancelled);
    gate.open();
    queue.setHeld(false);
    QVERIFY(waitUntilSettled(queue));
    QVERIFY(zendrix::testing::waitUntil([&] { return !queue.isUnderWay(cancelled); }));

    QCOMPARE(deliveries, 0);
    QCOMPARE(learnt, askedToStop);
}

void WorkQueueTest::aJobThatNeverReturnsHoldsOneThread()
{
    WorkQueue queue(2);
    Gate gate;
    queue.post([&](const Cancellation&) {
        gate.pass();
        return WorkQueue::Delivery();
    });
    QVERIFY(gate.waitFor(1));
    bool later = false;

    queue.post([&](const Cancellation&) { return WorkQueue::Delivery([&] { later = true; }); });

    QVERIFY(zendrix::testing::waitUntil([&] { return later; }));
    QVERIFY(!queue.isSettled()); // the first job has yet to come back
    gate.open();
    QVERIFY(waitUntilSettled(queue));
}

void WorkQueueTest::aRevivedJobDeliversAfterAll()
{
    WorkQueue queue(1);
    Gate gate;
    bool delivered = false;
    const WorkQueue::Ticket ticket = queue.post([&](const Cancellation& cancellation) {
        gate.pass();
        return cancellation.isRequested() ? WorkQueue::Delivery()
                                          : WorkQueue::Delivery([&] { delivered = true; });
    });
    QVERIFY(gate.waitFor(1));
    queue.cancel(ticket);

    QVERIFY(queue.revive(ticket));
    gate.open();
    QVERIFY(waitUntilSettled(queue));

    QVERIFY(delivered);
    // Once it has come back, there is nothing to revive.
    QVERIFY(zendrix::testing::waitUntil([&] { return !queue.isUnderWay(ticket); }));
    QVERIFY(!queue.revive(ticket));
}

void WorkQueueTest::heldDeliveriesComeInOrderOnceReleased()
{
    WorkQueue queue(1);
    QStringList delivered;
    queue.setHeld(true);
    QList<WorkQueue::Ticket> tickets;
    for (const QString& name : {u"first"_s, u"second"_s}) {
        tickets << queue.post([&, name](const Cancellation&) {
            return WorkQueue::Delivery([&, name] { delivered << name; });
        });
    }
    // Both have come back, and wait.
    QVERIFY(zendrix::testing::waitUntil(
        [&] { return !queue.isUnderWay(tickets[0]) && !queue.isUnderWay(tickets[1]); }));
    QVERIFY(queue.hasHeld());
    QCOMPARE(delivered, QStringList());
    QVERIFY(!queue.isSettled());

    QSignalSpy settled(&queue, &WorkQueue::settled);
    queue.setHeld(false);

    QCOMPARE(delivered, (QStringList{u"first"_s, u"second"_s}));
    QCOMPARE(settled.size(), 1);
}

void WorkQueueTest::theQueueGoesWithoutWaitingForAJob()
{
    // Had the queue waited for its job as it went, it would wait for good: the gate opens after.
    Gate gate;
    std::atomic<bool> returned = false;
    bool delivered = false;
    {
        WorkQueue queue(1);
        queue.post([&](const Cancellation&) {
            gate.pass();
            returned = true;
            return WorkQueue::Delivery([&] { delivered = true; });
        });
        QVERIFY(gate.waitFor(1));
    }
    gate.open();
    QVERIFY(QTest::qWaitFor([&] { return returned.load(); }, zendrix::testing::deadlineMs));
    // Its delivery goes nowhere: there is no queue to run it.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(!delivered);
}

void WorkQueueTest::aCancelledFolderReadHandsBackNothing()
{
    zendrix::test::TemporaryFolder folder;
    QVERIFY(folder.isValid());
    // Enough entries for several batches of the reading.
    const QString many = folder.filePath(u"many"_s);
    zendrix::test::makeFolder(many);
    for (int i = 0; i < 20000; ++i)
        zendrix::test::makeFile(many + u"/game%1.zip"_s.arg(i));
    WorkQueue queue(1);
    Gate gate;
    FolderReading reading;
    const WorkQueue::Ticket ticket = queue.post([&](const Cancellation& cancellation) {
        gate.pass();
        reading = readFolder(many, cancellation);
        return WorkQueue::Delivery();
    });
    QVERIFY(gate.waitFor(1));

    queue.cancel(ticket);
    gate.open();
    QVERIFY(zendrix::testing::waitUntil([&] { return !queue.isUnderWay(ticket); }));

    QCOMPARE(reading.failure, QString::fromLocal8Bit(std::strerror(ECANCELED)));
    QCOMPARE(reading.contents->files.size(), 0);
    // Not cancelled, the same read lists every file.
    QCOMPARE(readFolder(many).contents->files.size(), 20000);
}

QTEST_MAIN(WorkQueueTest)
#include "tst_work_queue.moc"
