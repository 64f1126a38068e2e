// SPDX-License-Identifier: GPL-3.0-or-later
// Requests put to an adapter, with stand-in adapters that answer as told: what they are given
// and what comes back, how one that is stopped or goes ends with everything it started, and the
// titles request through the seam the platform services hand it.

#include "machines/adapter_request.h"
#include "machines/titles_request.h"
#include "tests/support/child_processes.h"
#include "tests/support/deadline.h"
#include "tests/support/settling.h"
#include "tests/support/test_files.h"

#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include <signal.h>

using namespace Qt::StringLiterals;
using zendrix::RequestStart;
using zendrix::RunningRequest;
using zendrix::testing::childProcesses;
using zendrix::testing::deadlineMs;
using zendrix::testing::processEnded;

namespace {

QString writeAdapter(const QTemporaryDir& folder, const QString& body)
{
    const QString path = folder.filePath(u"zendrix-mame"_s);
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    script.write((u"#!/bin/sh\n"_s + body + u'\n').toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// What a request said and how it ended, gathered from its signals.
struct Answer
{
    QByteArray output;
    std::optional<bool> succeeded;

    void listen(RunningRequest* request)
    {
        QObject::connect(request, &RunningRequest::answered,
                         [this](const QByteArray& bytes) { output += bytes; });
        QObject::connect(request, &RunningRequest::finished,
                         [this](bool ended) { succeeded = ended; });
    }
};

// The ids the stand-in below writes: its own and its child's.
QList<qint64> idsIn(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<qint64> ids;
    for (const QByteArray& word : file.readAll().simplified().split(' '))
        ids.append(word.toLongLong());
    return ids;
}

// A stand-in that starts a child, writes both ids to `ids`, and waits for ever. The file appears
// whole, by a rename.
QString hangingBody(const QString& ids)
{
    return u"/bin/sleep 600 &\necho \"$$ $!\" > '%1.part' && /bin/mv '%1.part' '%1'\nwait"_s.arg(
        ids);
}

// An offload as the window's work queue is one: each start runs on a thread of its own when the
// test says, and what it hands back on the test's thread when the test says.
struct HeldOffload
{
    QList<std::function<std::function<void()>()>> starts;
    QList<std::function<void()>> deliveries;

    zendrix::RequestOffload offload()
    {
        return [this](std::function<std::function<void()>()> start) {
            starts.append(std::move(start));
        };
    }
    void runStarts()
    {
        for (const auto& start : std::exchange(starts, {})) {
            std::function<void()> delivery;
            std::thread away([&] { delivery = start(); });
            away.join();
            deliveries.append(std::move(delivery));
        }
    }
    void deliver()
    {
        for (const auto& delivery : std::exchange(deliveries, {}))
            delivery();
    }
};

} // namespace

class AdapterRequestTest : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void aRequestThatCannotStartSaysWhy();
    void aStoppedRequestEndsWithItsGroup();
    void aRequestThatGoesIsCollectedAtOnce();
    void anEndedRequestEndsWithItsGroup_data();
    void anEndedRequestEndsWithItsGroup();
    void titlesAreAskedThroughTheSeam();
    void anOffloadedStart_data();
    void anOffloadedStart();
};

void AdapterRequestTest::answers_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("takesInput");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("succeeded");
    // The arguments, the variable, and a title in more than one script.
    QTest::newRow("its arguments and variables")
        << uR"(printf '%s|' "$@"; printf '%s\n' "$ZENDRIX_MAME")"_s << false
        << QByteArray("--titles|Cafe\xcc\x81 \xd9\x84\xd8\xb9\xd8\xa8\xd8\xa9|/opt/mame\n") << true;
    QTest::newRow("no input of the front-end's: the null device")
        << u"cat; echo end"_s << false << QByteArray("end\n") << true;
    QTest::newRow("what the front-end writes")
        << u"cat; echo end"_s << true << QByteArray("pong\npacman\n\nend\n") << true;
    // What it leaves behind ends with it, though it held the output open.
    QTest::newRow("a process left behind holding its output")
        << u"/bin/sleep 600 & echo done"_s << false << QByteArray("done\n") << true;
    QTest::newRow("another status")
        << u"echo partial; exit 3"_s << false << QByteArray("partial\n") << false;
    QTest::newRow("killed") << u"echo partial; kill -KILL $$"_s << false << QByteArray("partial\n")
                            << false;
}

void AdapterRequestTest::answers()
{
    QFETCH(QString, body);
    QFETCH(bool, takesInput);
    QFETCH(QByteArray, output);
    QFETCH(bool, succeeded);
    QTemporaryDir folder;
    const RequestStart start{writeAdapter(folder, body),
                             {u"--titles"_s, u"Cafe\u0301 \u0644\u0639\u0628\u0629"_s},
                             {{u"ZENDRIX_MAME"_s, u"/opt/mame"_s}},
                             takesInput};
    QObject owner;
    const zendrix::StartedRequest started = zendrix::startRequest(start, &owner);
    QVERIFY2(started.request, qPrintable(started.problem));
    QCOMPARE(started.request->parent(), &owner);
    Answer answer;
    answer.listen(started.request);
    if (takesInput) {
        QVERIFY(started.request->write("pong\npacman\n"));
        QVERIFY(started.request->write("\n"));
        started.request->closeInput();
        QVERIFY(!started.request->write("too late\n"));
    } else {
        QVERIFY(!started.request->write("nowhere\n"));
    }
    QVERIFY(zendrix::testing::waitUntil([&] { return answer.succeeded.has_value(); }));
    QCOMPARE(answer.output, output);
    QCOMPARE(*answer.succeeded, succeeded);
    QCOMPARE(childProcesses(), QStringList());
}

void AdapterRequestTest::aRequestThatCannotStartSaysWhy()
{
    QTemporaryDir folder;
    QObject owner;
    const zendrix::StartedRequest started =
        zendrix::startRequest({folder.filePath(u"missing"_s), {u"--titles"_s}}, &owner);
    QCOMPARE(started.request, nullptr);
    QCOMPARE(started.problem, u"No such file or directory"_s);
    QVERIFY(owner.children().isEmpty());
}

// Stopped, it and what it started end, it says nothing more, and once it is collected it goes.
void AdapterRequestTest::aStoppedRequestEndsWithItsGroup()
{
    QTemporaryDir folder;
    const QString ids = folder.filePath(u"ids"_s);
    QObject owner;
    const zendrix::StartedRequest started =
        zendrix::startRequest({writeAdapter(folder, hangingBody(ids)), {}}, &owner);
    QVERIFY(started.request);
    QPointer<RunningRequest> request = started.request;
    Answer answer;
    answer.listen(request);
    zendrix::testing::waitUntil([&] { return QFile::exists(ids); },
                                [&] { return answer.succeeded.has_value(); });
    QCOMPARE(idsIn(ids).size(), 2);
    const QList<qint64> running = idsIn(ids);

    request->stop();
    QVERIFY(zendrix::testing::waitUntil([&] { return request.isNull(); }));
    QVERIFY(processEnded(running[0]));
    QVERIFY(zendrix::testing::waitUntil([&] { return processEnded(running[1]); }));
    QCOMPARE(childProcesses(), QStringList());
    QVERIFY(!answer.succeeded);
}

// One that goes with its owner while it runs is collected before it has gone: not even a zombie
// is left.
void AdapterRequestTest::aRequestThatGoesIsCollectedAtOnce()
{
    QTemporaryDir folder;
    const QString ids = folder.filePath(u"ids"_s);
    auto owner = std::make_unique<QObject>();
    const zendrix::StartedRequest started =
        zendrix::startRequest({writeAdapter(folder, hangingBody(ids)), {}}, owner.get());
    QVERIFY(started.request);
    Answer answer;
    answer.listen(started.request);
    zendrix::testing::waitUntil([&] { return QFile::exists(ids); },
                                [&] { return answer.succeeded.has_value(); });
    QCOMPARE(idsIn(ids).size(), 2);
    const QList<qint64> running = idsIn(ids);

    owner.reset();
    QCOMPARE(childProcesses(), QStringList());
    QCOMPARE(::kill(pid_t(running[0]), 0), -1);
    QCOMPARE(errno, ESRCH);
    QVERIFY(zendrix::testing::waitUntil([&] { return processEnded(running[1]); }));
}

void AdapterRequestTest::anEndedRequestEndsWithItsGroup_data()
{
    QTest::addColumn<QString>("trap");
    QTest::addColumn<int>("graceMs");
    // Whether the adapter itself ended at the termination rather than by the kill.
    QTest::addColumn<bool>("terminated");
    QTest::newRow("ends at the termination, what it started killed with it")
        << u"trap 'echo > \"$0.terminated\"; exit 0' TERM"_s << deadlineMs * 10 << true;
    QTest::newRow("ignores it, killed with its group after the grace")
        << u"trap '' TERM"_s << 100 << false;
}

// Asked to end, it is sent a termination, and killed with its group once the grace has run out
// or as it ends, whichever comes first; it says nothing more, and deletes itself once it is
// collected, its owner gone or not. Its child here ignores the termination.
void AdapterRequestTest::anEndedRequestEndsWithItsGroup()
{
    QFETCH(QString, trap);
    QFETCH(int, graceMs);
    QFETCH(bool, terminated);
    QTemporaryDir folder;
    const QString ids = folder.filePath(u"ids"_s);
    const QString adapter =
        writeAdapter(folder, u"%1\n(trap '' TERM; exec /bin/sleep 600) &\n"
                             "echo \"$$ $!\" > '%2.part' && /bin/mv '%2.part' '%2'\n"
                             "while :; do wait; done"_s.arg(trap, ids));
    auto owner = std::make_unique<QObject>();
    const zendrix::StartedRequest started = zendrix::startRequest({adapter, {}}, owner.get());
    QVERIFY(started.request);
    QPointer<RunningRequest> request = started.request;
    Answer answer;
    answer.listen(request);
    zendrix::testing::waitUntil([&] { return QFile::exists(ids); },
                                [&] { return answer.succeeded.has_value(); });
    QCOMPARE(idsIn(ids).size(), 2);
    const QList<qint64> running = idsIn(ids);
    // An end that fails leaves nothing running for the next case.
    const auto leftBehind = qScopeGuard([&running] {
        for (const qint64 id : running)
            if (!processEnded(id))
                ::kill(pid_t(id), SIGKILL);
    });

    request->end(std::chrono::milliseconds(graceMs));
    owner.reset();
    QVERIFY(!request.isNull());
    QVERIFY(zendrix::testing::waitUntil([&] { return request.isNull(); }));
    QCOMPARE(childProcesses(), QStringList());
    QVERIFY(processEnded(running[0]));
    QVERIFY(zendrix::testing::endedOrKilled(running[1]));
    QVERIFY(zendrix::testing::waitUntil([&] { return processEnded(running[1]); }));
    QCOMPARE(QFile::exists(adapter + u".terminated"_s), terminated);
    QVERIFY(!answer.succeeded);
}

// The titles request puts its request through the starter it is given, as the window's gets
// PlatformServices::startRequest: here one that records each request and then starts it.
void AdapterRequestTest::titlesAreAskedThroughTheSeam()
{
    QTemporaryDir folder;
    const QString adapter = writeAdapter(
        folder, u"printf 'pong\\tPong (%s)\\n' \"$ZENDRIX_MAME\"\nprintf 'no tab\\n'"_s);
    QList<RequestStart> asked;
    zendrix::TitlesRequest titles(nullptr, [&asked](const RequestStart& start, QObject* parent) {
        asked.append(start);
        return zendrix::startRequest(start, parent);
    });
    QSignalSpy answered(&titles, &zendrix::TitlesRequest::answered);
    titles.ask({adapter, u"/opt/mame"_s, u"ZENDRIX_MAME"_s});
    QVERIFY(titles.isAsking());
    QVERIFY(answered.wait(deadlineMs));
    QVERIFY(!titles.isAsking());

    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].adapter, adapter);
    QCOMPARE(asked[0].arguments, QStringList{u"--titles"_s});
    const QList<std::pair<QString, QString>> environment{{u"ZENDRIX_MAME"_s, u"/opt/mame"_s}};
    QCOMPARE(asked[0].environment, environment);
    QCOMPARE(asked[0].takesInput, false);
    const auto machines = answered[0][0].value<std::shared_ptr<const zendrix::MachineTitles>>();
    QCOMPARE(machines->size(), 1);
    QCOMPARE(machines->titleOf("pong"), u"Pong (/opt/mame)"_s);

    // The adapter picked itself finds its emulator on its own: nothing is handed over.
    titles.ask({adapter, {}, u"ZENDRIX_MAME"_s});
    QVERIFY(answered.wait(deadlineMs));
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[1].environment, (QList<std::pair<QString, QString>>{}));
}

// What happens to a request before its start comes back from the offload, and after.
enum class Before
{
    Nothing,
    Stop,
    End,
    OwnerGoes,
};
Q_DECLARE_METATYPE(Before)

void AdapterRequestTest::anOffloadedStart_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<Before>("beforeItsTurn");
    QTest::addColumn<Before>("beforeItComesBack");
    QTest::addColumn<bool>("stays");         // whether the request is there at the end
    QTest::addColumn<QByteArray>("output");  // what it answered
    QTest::addColumn<QVariant>("succeeded"); // what it finished with; none when it did not
    QTest::newRow("what was written while it was away reaches it")
        << true << Before::Nothing << Before::Nothing << true << QByteArray("pong\nend\n")
        << QVariant(true);
    QTest::newRow("one that cannot start finishes")
        << false << Before::Nothing << Before::Nothing << true << QByteArray() << QVariant(false);
    QTest::newRow("stopped before its turn, nothing starts")
        << true << Before::Stop << Before::Nothing << false << QByteArray() << QVariant();
    QTest::newRow("stopped while away, its adapter is killed as it comes")
        << true << Before::Nothing << Before::Stop << false << QByteArray() << QVariant();
    QTest::newRow("asked to end while away, its adapter is asked to end as it comes")
        << true << Before::Nothing << Before::End << false << QByteArray() << QVariant();
    QTest::newRow("its owner gone while away, its adapter is killed and collected")
        << true << Before::Nothing << Before::OwnerGoes << false << QByteArray() << QVariant();
}

void AdapterRequestTest::anOffloadedStart()
{
    QFETCH(bool, exists);
    QFETCH(Before, beforeItsTurn);
    QFETCH(Before, beforeItComesBack);
    QFETCH(bool, stays);
    QFETCH(QByteArray, output);
    QFETCH(QVariant, succeeded);
    QTemporaryDir folder;
    // Once `ready` is there, it answers what it is given, then waits with a child until its
    // input ends; asked to end, it says so in `termed`.
    const QString ready = folder.filePath(u"ready"_s);
    const QString termed = folder.filePath(u"termed"_s);
    const QString adapter =
        exists ? writeAdapter(folder, u"trap \"echo term > '%1'; exit 0\" TERM\n: > '%2'\n"
                                      "head -n 1; /bin/sleep 600 & cat; kill $!; echo end"_s.arg(
                                          termed, ready))
               : folder.filePath(u"missing"_s);
    HeldOffload away;
    auto owner = std::make_unique<QObject>();
    const zendrix::StartedRequest started =
        zendrix::startRequest({adapter, {u"--audit"_s}, {}, true, away.offload()}, owner.get());
    QVERIFY(started.request);
    QCOMPARE(started.problem, QString());
    QPointer<RunningRequest> request = started.request;
    Answer answer;
    answer.listen(request);
    // Queued until it is there.
    QVERIFY(request->write("pong\n"));
    QCOMPARE(away.starts.size(), 1);
    QCOMPARE(childProcesses(), QStringList());

    const auto act = [&](Before what) {
        if (what == Before::Stop)
            request->stop();
        else if (what == Before::End)
            request->end(std::chrono::milliseconds(deadlineMs));
        else if (what == Before::OwnerGoes)
            owner.reset();
    };
    act(beforeItsTurn);
    away.runStarts();
    if (beforeItsTurn == Before::Stop)
        QCOMPARE(childProcesses(), QStringList());
    else if (exists)
        QVERIFY(zendrix::testing::waitUntil([&] { return QFile::exists(ready); }));
    act(beforeItComesBack);
    away.deliver();
    if (request && beforeItsTurn == Before::Nothing && beforeItComesBack == Before::Nothing)
        request->closeInput();

    if (stays) {
        QVERIFY(zendrix::testing::waitUntil([&] { return answer.succeeded.has_value(); }));
        QCOMPARE(*answer.succeeded, succeeded.toBool());
        QVERIFY(request);
    } else {
        QVERIFY(zendrix::testing::waitUntil([&] { return request.isNull(); }));
        QVERIFY(!answer.succeeded.has_value());
    }
    QCOMPARE(answer.output, output);
    zendrix::testing::waitUntil([&] { return childProcesses().isEmpty(); });
    QCOMPARE(childProcesses(), QStringList());
    // Ended and collected, it has written all it will.
    if (beforeItComesBack == Before::End)
        QCOMPARE(zendrix::testing::contentsOf(termed), QByteArray("term\n"));
}

QTEST_GUILESS_MAIN(AdapterRequestTest)
#include "tst_adapter_request.moc"
