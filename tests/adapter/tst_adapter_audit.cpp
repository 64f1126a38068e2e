// SPDX-License-Identifier: GPL-3.0-or-later
// The audit: its loop run directly with stand-in emulators (scripts, started for real), and
// zendrix-mame --audit as a process with Debian's emulator where it is installed.

#include "adapter/system/audit_answer.h"
#include "process/spawn.h"
#include "tests/support/deadline.h"
#include "tests/support/settling.h"
#include "tests/support/stored_zip.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace zendrix::testing;
using zendrix::adapter::AuditSettings;

namespace {

const QString realEmulator = u"/usr/games/mame"_s;

// Whether a process of group `group` still runs; zombies count as gone, their parent being
// whoever reaps them.
bool groupRuns(qint64 group)
{
    const QStringList processes = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& process : processes) {
        QFile stat(u"/proc/"_s + process + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[0] != "Z" && fields[2].toLongLong() == group)
            return true;
    }
    return false;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A stand-in emulator in `folder`, of shell builtins but where told otherwise. Asked for
// -showconfig it runs `config`. Otherwise it writes its process id and its arguments, one a
// line, to a file of its own in calls/, writes its process id to pid, runs `trouble` when one of
// its arguments is "trouble", and says of every other machine name that it is "best available",
// running `between` before each.
QString writeStandIn(const QString& folder, const QByteArray& trouble,
                     const QByteArray& config = "echo 'rompath /configured/roms'",
                     const QByteArray& between = ":")
{
    const QByteArray place = folder.toUtf8();
    QDir().mkpath(folder + u"/calls"_s);
    const QString path = folder + u"/mame"_s;
    writeFile(path, "#!/bin/sh\n"
                    "if [ \"$1\" = -showconfig ]; then\n" +
                        config +
                        "\n    exit 0\n"
                        "fi\n"
                        "{ echo $$; for argument in \"$@\"; do printf '%s\\n' \"$argument\"; "
                        "done; } > '" +
                        place + "/calls/'$$\necho $$ > '" + place +
                        "/pid'\n"
                        "for argument in \"$@\"; do\n"
                        "    [ \"$argument\" = trouble ] && { " +
                        trouble +
                        "; }\n"
                        "done\n"
                        "for argument in \"$@\"; do\n"
                        "    case \"$argument\" in -*|/*) ;; *) " +
                        between +
                        "; echo \"romset $argument is best available\";; esac\n"
                        "done\n"
                        "exit 0\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The calls recorded, each its process id and its arguments after the program's path, in the
// order of their arguments: calls run side by side.
QList<QStringList> recordedCalls(const QString& folder)
{
    QList<QStringList> calls;
    const QDir records(folder + u"/calls"_s);
    for (const QString& record : records.entryList(QDir::Files)) {
        QStringList call = QString::fromUtf8(readFile(records.filePath(record))).split(u'\n');
        call.removeLast();
        calls.append(call);
    }
    std::sort(calls.begin(), calls.end(),
              [](const QStringList& a, const QStringList& b) { return a.mid(1) < b.mid(1); });
    return calls;
}

// The process group of the stand-in running now, which leads it, once it has written it.
qint64 runningGroup(const QString& folder)
{
    const QByteArray pid = readFile(folder + u"/pid"_s);
    return pid.endsWith('\n') ? pid.trimmed().toLongLong() : 0;
}

// runAudit() on a thread of its own, its input and output pipes held here.
class AuditThread
{
public:
    explicit AuditThread(AuditSettings settings)
    {
        if (pipe2(m_input.data(), O_CLOEXEC) != 0 || pipe2(m_output.data(), O_CLOEXEC) != 0)
            qFatal("no pipes");
        settings.input = m_input[0];
        settings.output = m_output[1];
        m_status = std::async(std::launch::async,
                              [settings] { return zendrix::adapter::runAudit(settings); });
    }
    AuditThread(const AuditThread&) = delete;
    AuditThread& operator=(const AuditThread&) = delete;
    ~AuditThread()
    {
        closeInput();
        if (m_output[0] >= 0)
            close(m_output[0]);
        if (m_status.valid())
            m_status.wait();
        for (const int descriptor : {m_input[0], m_output[1]})
            close(descriptor);
    }

    // The audit's emulators are this process's children, so a write can be cut short by their
    // ends' signals: it goes on until every byte is in.
    void send(const QByteArray& bytes)
    {
        for (qsizetype written = 0; written < bytes.size();) {
            const ssize_t count =
                write(m_input[1], bytes.data() + written, std::size_t(bytes.size() - written));
            if (count < 0 && errno != EINTR)
                qFatal("cannot write to the audit");
            written += std::max<ssize_t>(count, 0);
        }
    }

    void closeOutput()
    {
        close(m_output[0]);
        m_output[0] = -1;
    }

    void closeInput()
    {
        if (m_input[1] >= 0)
            close(m_input[1]);
        m_input[1] = -1;
    }

    // The lines written so far, once there are `count` of them or the deadline has passed.
    QByteArrayList lines(int count)
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
        while (m_received.count('\n') < count && std::chrono::steady_clock::now() < deadline) {
            pollfd readable{m_output[0], POLLIN, 0};
            if (poll(&readable, 1, 100) <= 0)
                continue;
            std::array<char, 4096> buffer{};
            const ssize_t read = ::read(m_output[0], buffer.data(), buffer.size());
            if (read > 0)
                m_received.append(buffer.data(), read);
        }
        QByteArrayList lines = m_received.split('\n');
        lines.removeLast();
        return lines;
    }

    // Whether its output's pipe takes no more: every slot of it holds a piece, however small
    // (a piece of a few bytes takes a slot of its own when it follows a whole page).
    bool outputFull() const
    {
        pollfd writable{m_output[1], POLLOUT, 0};
        return poll(&writable, 1, 0) == 0;
    }

    // How much it has written that nobody has read yet.
    int unreadBytes() const
    {
        int count = 0;
        return ioctl(m_output[0], FIONREAD, &count) == 0 ? count : 0;
    }

    bool hasReturned() const
    {
        return m_status.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    // Its exit status once it has returned; nothing when it has not within the deadline.
    std::optional<int> status()
    {
        if (m_status.wait_for(std::chrono::milliseconds(deadlineMs)) != std::future_status::ready)
            return std::nullopt;
        return m_status.get();
    }

private:
    std::array<int, 2> m_input{-1, -1};
    std::array<int, 2> m_output{-1, -1};
    QByteArray m_received;
    std::future<int> m_status;
};

AuditSettings standInSettings(const QString& emulator, std::chrono::milliseconds silence)
{
    AuditSettings settings;
    settings.emulator = emulator.toStdString();
    settings.romFolder = "/media/stick";
    settings.silenceLimit = silence;
    settings.configLimit = std::chrono::milliseconds(deadlineMs);
    return settings;
}

} // namespace

class AdapterAuditTest : public QObject
{
    Q_OBJECT

private slots:
    void checksEachBatchOnceItIsComplete();
    void fillsTheCommandLine();
    void tellsWhatItCouldNotCheck_data();
    void tellsWhatItCouldNotCheck();
    void waitsForAnEmulatorThatWorksInSilence();
    void endsWithItsInput_data();
    void endsWithItsInput();
    void endsWhenNobodyReads();
    void tellsAsTheEmulatorTells();
    void tellsWhatADeadCallOwes();
    void spreadsABatchOverCalls_data();
    void spreadsABatchOverCalls();
    void endsOnASignal_data();
    void endsOnASignal();
    void judgesRealSetsOneByOne_data();
    void judgesRealSetsOneByOne();
    void judgesRealSetsAllAtOnce();
    void answersAtTheEndOfItsInput();
    void judgesThousandsOfRealSets();
    void staysSmallWhateverItIsGiven();
    void endsTheWholeGroupOfAWrapper();
};

// A batch goes to the emulator as soon as its empty line has come, in calls as large as the
// room allows; names that are no machine's never reach it.
void AdapterAuditTest::checksEachBatchOnceItIsComplete()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString emulator = writeStandIn(folder.path(), "exit 9");
    AuditSettings settings = standInSettings(emulator, std::chrono::milliseconds(deadlineMs));
    // Room for three names of up to three letters.
    settings.namesRoom = 3 * (4 + sizeof(char*));
    AuditThread audit(settings);

    audit.send("pong\n-x\nPONG\nab c\nmsh\n\n");
    const QByteArrayList first = audit.lines(5);
    QCOMPARE(first, (QByteArrayList{"-x\tUnknown: the emulator knows no such game.",
                                    "ab c\tUnknown: the emulator knows no such game.",
                                    "pong\tReady", "PONG\tReady", "msh\tReady"}));
    const QStringList head{u"-rompath"_s, u"/media/stick;/configured/roms"_s, u"-verifyroms"_s};
    QList<QStringList> calls = recordedCalls(folder.path());
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].mid(1), head + (QStringList{u"pong"_s, u"msh"_s}));
    QVERIFY(
        zendrix::testing::waitUntil([&] { return !groupRuns(calls[0].value(0).toLongLong()); }));

    audit.send("a\nb\nc\nd\ne\n\n");
    // Two calls side by side, each telling as it goes.
    QByteArrayList second = audit.lines(10).mid(5);
    std::sort(second.begin(), second.end());
    QCOMPARE(second, (QByteArrayList{"a\tReady", "b\tReady", "c\tReady", "d\tReady", "e\tReady"}));
    calls = recordedCalls(folder.path());
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls[0].mid(1), head + (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    QCOMPARE(calls[1].mid(1), head + (QStringList{u"d"_s, u"e"_s}));
    audit.closeInput();
    QCOMPARE(audit.status(), std::optional(0));
}

// Without a room given, a batch larger than the system lets a command line be is cut into calls
// that the system starts, of at most 2,500 names each. The reader reads while it writes, as a
// pipe's reader must: the audit reads no more while much of its output waits.
void AdapterAuditTest::fillsTheCommandLine()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    AuditThread audit(standInSettings(writeStandIn(folder.path(), "exit 9"),
                                      std::chrono::milliseconds(deadlineMs)));
    const long limit = sysconf(_SC_ARG_MAX);
    // Each name takes 7 bytes, a zero and a pointer: a quarter more than the system's limit.
    const int count = int(limit / (8 + long(sizeof(char*))) * 5 / 4);
    QByteArray batch;
    for (int name = 0; name < count; ++name)
        batch += "n" + QByteArray::number(1000000 + name).mid(1) + '\n';
    std::future<void> sent =
        std::async(std::launch::async, [&audit, &batch] { audit.send(batch + '\n'); });
    const QByteArrayList lines = audit.lines(count);
    sent.wait();
    QCOMPARE(lines.size(), count);
    QCOMPARE(lines.count("n000000\tReady"), 1);
    QCOMPARE(std::count_if(lines.begin(), lines.end(),
                           [](const QByteArray& line) { return line.endsWith("\tReady"); }),
             count);
    qsizetype asked = 0;
    for (const QStringList& call : recordedCalls(folder.path())) {
        QVERIFY(call.size() - 4 <= 2500);
        asked += call.size() - 4;
    }
    QCOMPARE(asked, count);
}

void AdapterAuditTest::tellsWhatItCouldNotCheck_data()
{
    QTest::addColumn<QByteArray>("trouble");
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QByteArray>("verdict");
    QTest::addColumn<bool>("called");
    const QByteArray config = "echo 'rompath /configured/roms'";
    // Silent for five times the limit given and a sixth of the adapter's own before it would tell
    // (what it started, for ever): the limit given ends it first. A hang here and below lasts
    // 5 s, so that an adapter that kept its own limit fails rather than waits it out.
    QTest::newRow("it hangs, with what it started")
        << QByteArray("/bin/sleep 600 & /bin/sleep 5") << config
        << QByteArray("Not checked: the emulator did not answer") << true;
    QTest::newRow("a signal kills it")
        << QByteArray("kill -USR1 $$") << config
        << QByteArray("Not checked: the emulator was killed by signal 10 (User defined signal 1)")
        << true;
    QTest::newRow("it stops with a status of its own")
        << QByteArray("exit 3") << config
        << QByteArray("Not checked: the emulator stopped with status 3") << true;
    QTest::newRow("an emulator of the legacy switches")
        << QByteArray("exit 9") << QByteArray("echo 'Error: unknown option: -showconfig'")
        << QByteArray("Not checked: the emulator lists no present-day options, so it cannot "
                      "check ROM sets")
        << false;
}

// A call that fails leaves nothing running, and the audit goes on with the next batch.
void AdapterAuditTest::tellsWhatItCouldNotCheck()
{
    QFETCH(QByteArray, trouble);
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, verdict);
    QFETCH(bool, called);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString emulator = writeStandIn(folder.path(), trouble, config);
    AuditThread audit(standInSettings(emulator, std::chrono::seconds(1)));

    audit.send("trouble\n\npong\n\n");
    // The two batches' calls run side by side: either may tell first.
    QByteArrayList lines = audit.lines(2);
    std::sort(lines.begin(), lines.end());
    QCOMPARE(lines, (QByteArrayList{called ? QByteArray("pong\tReady") : "pong\t" + verdict,
                                    "trouble\t" + verdict}));
    const QList<QStringList> calls = recordedCalls(folder.path());
    QCOMPARE(calls.size(), called ? 2 : 0);
    if (called) {
        const qint64 group = calls[1].value(0).toLongLong();
        QCOMPARE(calls[1].last(), u"trouble"_s);
        QVERIFY(group > 0);
        QVERIFY(zendrix::testing::waitUntil([&] { return !groupRuns(group); }));
    }
    audit.closeInput();
    QCOMPARE(audit.status(), std::optional(0));
}

// A large batch may take the emulator longer than the limit while it writes nothing yet: it is
// still working, which its processor time shows, or that of what it started. This one has a
// child work for 2 s of processor time, twice the limit, before it answers.
void AdapterAuditTest::waitsForAnEmulatorThatWorksInSilence()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString emulator =
        writeStandIn(folder.path(), "/bin/sh -c 'while :; do read -r stat < /proc/$$/stat; "
                                    "set -- $stat; [ $((${14} + ${15})) -ge 200 ] && exit; "
                                    "done'");
    AuditThread audit(standInSettings(emulator, std::chrono::seconds(1)));
    audit.send("trouble\n\n");
    QCOMPARE(audit.lines(1), QByteArrayList{"trouble\tReady"});
}

void AdapterAuditTest::endsWithItsInput_data()
{
    QTest::addColumn<QByteArray>("trouble");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::newRow("a batch without its empty line")
        << QByteArray("exit 9") << QByteArray("pong\nmsh\n")
        << QByteArrayList{"pong\tReady", "msh\tReady"};
    QTest::newRow("a last line without its newline")
        << QByteArray("exit 9") << QByteArray("-x\n\npong")
        << QByteArrayList{"-x\tUnknown: the emulator knows no such game.", "pong\tReady"};
    QTest::newRow("a long line without its newline")
        << QByteArray("exit 9") << QByteArray(300, 'a')
        << QByteArrayList{QByteArray(300, 'a') + "\tUnknown: the emulator knows no such game."};
    QTest::newRow("a call that stops working")
        << QByteArray("/bin/sleep 5") << QByteArray("trouble\n")
        << QByteArrayList{"trouble\tNot checked: the emulator did not answer"};
}

// The end of the input answers every name read, then ends the audit; a call under way runs on.
void AdapterAuditTest::endsWithItsInput()
{
    QFETCH(QByteArray, trouble);
    QFETCH(QByteArray, input);
    QFETCH(QByteArrayList, lines);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    AuditThread audit(
        standInSettings(writeStandIn(folder.path(), trouble), std::chrono::milliseconds(500)));
    audit.send(input);
    audit.closeInput();
    QCOMPARE(audit.status(), std::optional(0));
    QCOMPARE(audit.lines(int(lines.size())), lines);
    for (const QStringList& call : recordedCalls(folder.path()))
        QVERIFY(!groupRuns(call.value(0).toLongLong()));
}

// A reader that has gone ends the audit, also while it holds more than a pipe takes.
void AdapterAuditTest::endsWhenNobodyReads()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    AuditThread audit(
        standInSettings(writeStandIn(folder.path(), "exit 9"), std::chrono::hours(1)));
    QByteArray batch;
    for (int name = 0; name < 20000; ++name)
        batch += "set" + QByteArray::number(name) + '\n';
    audit.send(batch + '\n');
    // Writing, with the pipe full.
    // An audit that returned before it filled the pipe will not fill it.
    QVERIFY(zendrix::testing::waitUntil([&] { return audit.outputFull(); },
                                        [&] { return audit.hasReturned(); }));
    QVERIFY(audit.unreadBytes() > 0);
    audit.closeOutput();
    QCOMPARE(audit.status(), std::optional(1));
}

// Each set's verdict is written once the emulator has told of it, while the call goes on; an
// emulator that tells slowly, a set every 100 ms, far longer than the silence limit all told,
// gets every verdict.
void AdapterAuditTest::tellsAsTheEmulatorTells()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The last set waits for the test to have looked, a minute at most.
    const QByteArray go = folder.path().toUtf8() + "/go";
    const QString emulator =
        writeStandIn(folder.path(), "exit 9", "echo 'rompath /configured/roms'",
                     "[ \"$argument\" = set39 ] && for i in $(seq 1200); do [ -e '" + go +
                         "' ] && break; /bin/sleep 0.05; done; "
                         "/bin/sleep 0.1");
    AuditThread audit(standInSettings(emulator, std::chrono::milliseconds(300)));
    QByteArray batch;
    QByteArrayList expected;
    for (int name = 0; name < 40; ++name) {
        batch += "set" + QByteArray::number(name) + '\n';
        expected.append("set" + QByteArray::number(name) + "\tReady");
    }
    audit.send(batch + '\n');
    QCOMPARE(audit.lines(1), QByteArrayList{"set0\tReady"});
    // Told while the call still runs.
    QVERIFY(groupRuns(runningGroup(folder.path())));
    writeFile(QString::fromUtf8(go), {});
    QCOMPARE(audit.lines(40), expected);
    QCOMPARE(recordedCalls(folder.path()).size(), 1);
}

// A call that stops working after a while: what it told stands, the rest is "Not checked".
void AdapterAuditTest::tellsWhatADeadCallOwes()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString emulator =
        writeStandIn(folder.path(), "exit 9", "echo 'rompath /configured/roms'",
                     "[ \"$argument\" = dead ] && { /bin/sleep 600 & /bin/sleep 5; }");
    AuditThread audit(standInSettings(emulator, std::chrono::milliseconds(500)));
    audit.send("alive\ndead\nowed\n\n");
    QCOMPARE(audit.lines(3),
             (QByteArrayList{"alive\tReady", "dead\tNot checked: the emulator did not answer",
                             "owed\tNot checked: the emulator did not answer"}));
    QVERIFY(zendrix::testing::waitUntil([&] { return !groupRuns(runningGroup(folder.path())); }));
}

void AdapterAuditTest::spreadsABatchOverCalls_data()
{
    QTest::addColumn<int>("callCount");
    QTest::addColumn<int>("names");
    // The calls the large batch may be shared out in: more than one where it depends on how many
    // calls have ended when the last of it goes out.
    QTest::addColumn<QList<QList<int>>>("sizes");
    using Calls = QList<QList<int>>;
    // The first batch's call holds one of the calls that can run.
    QTest::newRow("three calls, 1,600 names") << 3 << 1600 << Calls{{800, 800}};
    // The last 1,000 wait for a call to end: shared by the one or two that have by then.
    QTest::newRow("no more than a call holds")
        << 3 << 6000 << Calls{{2500, 2500, 1000}, {2500, 2500, 500, 500}};
    QTest::newRow("no fewer than is worth a start") << 4 << 900 << Calls{{500, 400}};
    QTest::newRow("one call at a time") << 1 << 600 << Calls{{600}};
}

// A large batch is shared out among the calls that can run side by side; the first batch, the
// rows on screen, has a call of its own, started first. The stand-ins wait for each other before
// they answer: calls that did not run side by side would answer nothing.
void AdapterAuditTest::spreadsABatchOverCalls()
{
    QFETCH(int, callCount);
    QFETCH(int, names);
    QFETCH(QList<QList<int>>, sizes);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const int together = std::min(callCount, int(sizes.first().size()) + 1);
    const QByteArray running = folder.path().toUtf8() + "/running";
    QDir().mkpath(QString::fromUtf8(running));
    // A minute at most, so that calls one after the other end the test, not hang it.
    const QByteArray wait = ": > '" + running + "/'$$; for i in $(seq 1200); do [ $(ls '" +
                            running + "' | wc -l) -ge " + QByteArray::number(together) +
                            " ] && break; /bin/sleep 0.05; done";
    const QString emulator =
        writeStandIn(folder.path(), "exit 9", "echo 'rompath /configured/roms'",
                     "[ -e '" + running + "/'$$ ] || { " + wait + "; }");
    AuditSettings settings = standInSettings(emulator, std::chrono::milliseconds(deadlineMs));
    settings.calls = std::size_t(callCount);
    AuditThread audit(settings);
    QByteArray batch;
    for (int name = 0; name < names; ++name)
        batch += "n" + QByteArray::number(100000 + name) + '\n';
    audit.send("first\nsecond\n\n" + batch + '\n');
    const QByteArrayList lines = audit.lines(names + 2);
    QCOMPARE(lines.size(), names + 2);
    QCOMPARE(std::count_if(lines.begin(), lines.end(),
                           [](const QByteArray& line) { return line.endsWith("\tReady"); }),
             names + 2);
    // The calls in the order of their names: the first batch's, then the large one's.
    QList<int> called;
    QList<QStringList> calls = recordedCalls(folder.path());
    QCOMPARE(calls.takeFirst().mid(4), (QStringList{u"first"_s, u"second"_s}));
    for (const QStringList& call : std::as_const(calls))
        called.append(int(call.size()) - 4);
    if (!sizes.contains(called))
        QCOMPARE(called, sizes.first());
}

void AdapterAuditTest::endsOnASignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("termination") << SIGTERM;
    QTest::newRow("hang-up") << SIGHUP;
    QTest::newRow("interrupt") << SIGINT;
}

// zendrix-mame --audit itself: a signal stops it and the call under way.
void AdapterAuditTest::endsOnASignal()
{
    QFETCH(int, signal);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString emulator = writeStandIn(folder.path(), "/bin/sleep 600 & /bin/sleep 600");
    QProcess adapter;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ZENDRIX_MAME"_s, emulator);
    adapter.setProcessEnvironment(environment);
    adapter.start(QString::fromUtf8(ZENDRIX_MAME_ADAPTER), {u"--audit"_s});
    QVERIFY(adapter.waitForStarted(deadlineMs));
    adapter.write("trouble\n\n");
    QVERIFY(zendrix::testing::waitUntil([&] { return runningGroup(folder.path()) > 0; },
                                        [&] { return adapter.state() == QProcess::NotRunning; }));
    const qint64 group = runningGroup(folder.path());

    QCOMPARE(kill(pid_t(adapter.processId()), signal), 0);
    QVERIFY(adapter.waitForFinished(deadlineMs));
    QCOMPARE(adapter.exitStatus(), QProcess::NormalExit);
    QCOMPARE(adapter.exitCode(), 128 + signal);
    // Killed with its group; a member other than the one reaped ends once it is scheduled.
    QVERIFY(zendrix::testing::waitUntil([&] { return !groupRuns(group); }));
    QCOMPARE(adapter.readAllStandardOutput(), QByteArray());
}

namespace {

// The sets of the real emulator's cases: the ROM folder's files, and those of the emulator's own
// folder ($HOME/mame/roms in Debian's settings).
struct RealCase
{
    const char* name;
    const char* verdict;
};

const RealCase realCases[] = {
    {"pong", "Ready"},
    {"PONG", "Ready"},
    {"pacman", "Unreadable: pacman.zip is not a readable ZIP archive."},
    {"mspacman", "Unreadable: mspacman.7z is not a readable 7z archive."},
    {"dkong", "Incomplete: 15 files the game needs are missing or wrong: c_5et_g.bin (wrong "
              "checksum), c_5ct_g.bin (missing from dkong.zip), c_5bt_g.bin (missing from "
              "dkong.zip), c_5at_g.bin (missing from dkong.zip), s_3i_b.bin (missing from "
              "dkong.zip) and 10 others."},
    {"galagao", "Incomplete: 16 files the game needs are missing or wrong: gg1-1.3p (wrong "
                "length), gg1-2.3m (missing from galagao.zip), gg1-3.2m (missing from "
                "galaga.zip), gg1-4.2l (missing from galagao.zip), gg1-5.3f (missing from "
                "galagao.zip) and 11 others."},
    {"galaga", "Incomplete: the emulator found none of the files the game needs."},
    {"puckman", "Unreadable: puckman.zip in (home)/mame/roms is not a readable ZIP archive."},
    {"nosuchgame", "Unknown: the emulator knows no such game."},
    {"zzznosuchgame", "Unknown: the emulator knows no such game."},
    {"-createconfig", "Unknown: the emulator knows no such game."},
    {"pong -createconfig", "Unknown: the emulator knows no such game."},
    {"pon*", "Unknown: the emulator knows no such game."},
    {"pe\xcc\x81lican", "Unknown: the emulator knows no such game."},
    {"\xd9\x84\xd8\xb9\xd8\xa8\xd8\xa9", "Unknown: the emulator knows no such game."},
};

// The ROM folder and the home of the real emulator's runs.
struct RealSets
{
    QTemporaryDir home;
    QString romFolder;
};

bool makeRealSets(RealSets& sets)
{
    if (!sets.home.isValid())
        return false;
    sets.romFolder = sets.home.filePath(u"ROMs ṕicked"_s);
    const QString configured = sets.home.filePath(u"mame/roms"_s);
    const QByteArray empty("PK\x05\x06" + QByteArray(18, '\0'));
    writeFile(sets.romFolder + u"/pong.zip"_s, empty);
    writeFile(sets.romFolder + u"/pacman.zip"_s, "not an archive\n");
    writeFile(sets.romFolder + u"/mspacman.7z"_s, "not an archive\n");
    // c_5et_g.bin of the right length, 4096 times "a", whose CRC-32 is 9c99dc73.
    writeFile(sets.romFolder + u"/dkong.zip"_s,
              zendrix::testing::storedZip("c_5et_g.bin", QByteArray(4096, 'a'), 0x9c99dc73));
    // Its parent galaga nowhere; "abc", whose CRC-32 is 352441c2, is too short.
    writeFile(sets.romFolder + u"/galagao.zip"_s,
              zendrix::testing::storedZip("gg1-1.3p", "abc", 0x352441c2));
    // In the emulator's own folder: a broken copy of a set the ROM folder reads well, and a
    // broken set that is there alone.
    writeFile(configured + u"/dkong.zip"_s, "not an archive\n");
    writeFile(configured + u"/puckman.zip"_s, "not an archive\n");
    return true;
}

// Runs zendrix-mame --audit with Debian's emulator on `batches`, the ROM folder being the sets'
// one, in the home as working folder; its input is kept open until `expected` lines are in.
QByteArrayList auditWithRealEmulator(const RealSets& sets, const QByteArray& batches, int expected)
{
    QProcess adapter;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ZENDRIX_MAME"_s, realEmulator);
    environment.insert(u"ZENDRIX_ROM_FOLDER"_s, sets.romFolder);
    environment.insert(u"HOME"_s, sets.home.path());
    adapter.setProcessEnvironment(environment);
    adapter.setWorkingDirectory(sets.home.path());
    adapter.start(QString::fromUtf8(ZENDRIX_MAME_ADAPTER), {u"--audit"_s});
    if (!adapter.waitForStarted(deadlineMs))
        return {};
    adapter.write(batches);
    QByteArray output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    while (output.count('\n') < expected && std::chrono::steady_clock::now() < deadline)
        if (adapter.waitForReadyRead(100))
            output += adapter.readAllStandardOutput();
    adapter.closeWriteChannel();
    if (!adapter.waitForFinished(deadlineMs) || adapter.exitCode() != 0)
        qWarning("the adapter did not end well: %s", adapter.readAllStandardError().constData());
    output += adapter.readAllStandardOutput();
    QByteArrayList lines = output.split('\n');
    lines.removeLast();
    return lines;
}

QByteArray expectedVerdict(const RealCase& row, const RealSets& sets)
{
    return QByteArray(row.verdict).replace("(home)", sets.home.path().toUtf8());
}

} // namespace

void AdapterAuditTest::judgesRealSetsOneByOne_data()
{
    QTest::addColumn<int>("row");
    for (std::size_t row = 0; row < std::size(realCases); ++row)
        QTest::newRow(realCases[row].name) << int(row);
}

// Each name alone, as the emulator answers of one name: "romset ... not found!" and the like.
void AdapterAuditTest::judgesRealSetsOneByOne()
{
    if (!QFileInfo(realEmulator).isExecutable())
        QSKIP("the emulator is not installed at /usr/games/mame (Debian package mame)");
    QFETCH(int, row);
    RealSets sets;
    QVERIFY(makeRealSets(sets));
    const RealCase& real = realCases[row];
    const QByteArrayList lines = auditWithRealEmulator(sets, QByteArray(real.name) + "\n\n", 1);
    QCOMPARE(lines, QByteArrayList{QByteArray(real.name) + '\t' + expectedVerdict(real, sets)});
}

// All names in one batch, as the emulator answers of many: nothing of a set it found nothing of,
// and only the first name it does not know. The refused names never reached it: it would have
// written its settings into the working folder for -createconfig.
void AdapterAuditTest::judgesRealSetsAllAtOnce()
{
    if (!QFileInfo(realEmulator).isExecutable())
        QSKIP("the emulator is not installed at /usr/games/mame (Debian package mame)");
    RealSets sets;
    QVERIFY(makeRealSets(sets));
    QByteArray batch;
    QByteArrayList expected;
    for (const RealCase& real : realCases) {
        batch += QByteArray(real.name) + '\n';
        expected.append(QByteArray(real.name) + '\t' + expectedVerdict(real, sets));
    }
    QByteArrayList lines = auditWithRealEmulator(sets, batch + '\n', int(expected.size()));
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(lines, expected);
    QVERIFY(!QFile::exists(sets.home.filePath(u"mame.ini"_s)));
}

// `printf 'pong\n' | zendrix-mame --audit`: the input ends before the batch does, and the name
// read is answered all the same.
void AdapterAuditTest::answersAtTheEndOfItsInput()
{
    if (!QFileInfo(realEmulator).isExecutable())
        QSKIP("the emulator is not installed at /usr/games/mame (Debian package mame)");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess adapter;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ZENDRIX_MAME"_s, realEmulator);
    environment.insert(u"HOME"_s, home.path());
    adapter.setProcessEnvironment(environment);
    adapter.start(QString::fromUtf8(ZENDRIX_MAME_ADAPTER), {u"--audit"_s});
    QVERIFY(adapter.waitForStarted(deadlineMs));
    adapter.write("pong\n");
    adapter.closeWriteChannel();
    QVERIFY(adapter.waitForFinished(deadlineMs));
    QCOMPARE(adapter.exitCode(), 0);
    QCOMPARE(adapter.readAllStandardOutput(), QByteArray("pong\tReady\n"));
}

// Thousands of the emulator's own machines, their archives empty, junk, a valid empty ZIP or a
// ZIP of one wrong file, in one batch over calls side by side: each is told, none "Not checked".
void AdapterAuditTest::judgesThousandsOfRealSets()
{
    if (!QFileInfo(realEmulator).isExecutable())
        QSKIP("the emulator is not installed at /usr/games/mame (Debian package mame)");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString roms = home.filePath(u"roms"_s);
    QProcess lister;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home.path());
    lister.setProcessEnvironment(environment);
    lister.start(realEmulator, {u"-listfull"_s});
    QVERIFY(lister.waitForFinished(deadlineMs));
    const QByteArrayList listed = lister.readAllStandardOutput().split('\n').mid(1);
    // Every fifteenth machine. The machines come first, in order, then the devices, of which the
    // emulator tells in a call of many names less than of one alone (one that needs no file is
    // not said to be ready).
    QByteArrayList names;
    QByteArray previous;
    for (qsizetype index = 0; index < listed.size(); ++index) {
        const QByteArray name = listed[index].left(listed[index].indexOf(' '));
        if (name.isEmpty() || name < previous)
            break;
        previous = name;
        if (index % 15 == 0)
            names.append(name);
    }
    QVERIFY(names.size() > 2000);
    const QByteArray kinds[] = {QByteArray(), QByteArray("not an archive\n"),
                                QByteArray("PK\x05\x06" + QByteArray(18, '\0')),
                                zendrix::testing::storedZip("wrong.bin", "x", 0x8cdc1683)};
    QByteArray batch;
    for (qsizetype index = 0; index < names.size(); ++index) {
        writeFile(roms + u'/' + QString::fromLatin1(names[index]) + u".zip"_s, kinds[index % 4]);
        batch += names[index] + '\n';
    }
    RealSets sets;
    sets.romFolder = roms;
    QByteArrayList lines = [&] {
        QProcess adapter;
        QProcessEnvironment adapterEnvironment = environment;
        adapterEnvironment.insert(u"ZENDRIX_MAME"_s, realEmulator);
        adapterEnvironment.insert(u"ZENDRIX_ROM_FOLDER"_s, roms);
        adapter.setProcessEnvironment(adapterEnvironment);
        adapter.start(QString::fromUtf8(ZENDRIX_MAME_ADAPTER), {u"--audit"_s});
        adapter.waitForStarted(deadlineMs);
        adapter.write(batch + '\n');
        adapter.closeWriteChannel();
        adapter.waitForFinished(deadlineMs);
        QByteArrayList told = adapter.readAllStandardOutput().split('\n');
        told.removeLast();
        return told;
    }();
    QCOMPARE(lines.size(), names.size());
    QHash<QByteArray, QByteArray> verdicts;
    for (const QByteArray& line : std::as_const(lines))
        verdicts.insert(line.left(line.lastIndexOf('\t')), line.mid(line.lastIndexOf('\t') + 1));
    for (qsizetype index = 0; index < names.size(); ++index) {
        const QByteArray verdict = verdicts.value(names[index]);
        const QByteArray word = verdict.split(':').value(0);
        // A set that needs no file is ready whatever its archive holds.
        const bool fits =
            word == "Ready" || (index % 4 < 2 ? word == "Unreadable" : word == "Incomplete");
        QVERIFY2(fits, (names[index] + ": " + verdict).constData());
    }
}

// 200,000 lines of 4 KB, each too long for a name, with a few names among them: each is told,
// the long ones passed on whole, and the adapter's memory stays small.
void AdapterAuditTest::staysSmallWhateverItIsGiven()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString emulator = writeStandIn(folder.path(), "exit 9");
    zendrix::process::Program program{ZENDRIX_MAME_ADAPTER, {ZENDRIX_MAME_ADAPTER, "--audit"}};
    // A sanitizer build keeps freed memory aside for a while, which would count here.
    const QByteArray sanitizer = qgetenv("ASAN_OPTIONS");
    program.set = {{"ZENDRIX_MAME", emulator.toStdString()},
                   {"ASAN_OPTIONS", (sanitizer + (sanitizer.isEmpty() ? "" : ":") +
                                     "quarantine_size_mb=0:thread_local_quarantine_size_kb=0")
                                        .toStdString()}};
    program.input = zendrix::process::Stream::Pipe;
    program.output = zendrix::process::Stream::Pipe;
    zendrix::process::Started started = zendrix::process::spawn(program);
    QCOMPARE(started.error, 0);
    zendrix::process::Child& adapter = started.child;

    constexpr int lineCount = 200'000;
    const QByteArray longLine = QByteArray(4095, 'x') + '\n';
    const QByteArray unknown = "\tUnknown: the emulator knows no such game.\n";
    int sent = 0;
    qsizetype sentAt = 0;
    QByteArray pending;
    int longTold = 0;
    int namesTold = 0;
    QByteArray tail;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    while ((longTold < lineCount || namesTold < 20) &&
           std::chrono::steady_clock::now() < deadline) {
        if (pending.size() == sentAt && sent < lineCount) {
            pending = sent % 10'000 == 0
                          ? "set" + QByteArray::number(sent / 10'000) + '\n' + longLine
                          : longLine;
            if (sent + 1 == lineCount)
                pending += '\n';
            sentAt = 0;
            ++sent;
        }
        std::array<pollfd, 2> waited{
            pollfd{adapter.output.get(), POLLIN, 0},
            pollfd{pending.size() > sentAt ? adapter.input.get() : -1, POLLOUT, 0}};
        poll(waited.data(), waited.size(), 100);
        if (waited[1].revents != 0) {
            const ssize_t written = write(adapter.input.get(), pending.constData() + sentAt,
                                          std::size_t(pending.size() - sentAt));
            sentAt += std::max<ssize_t>(written, 0);
        }
        if (waited[0].revents != 0) {
            std::array<char, 65536> buffer{};
            const ssize_t count = read(adapter.output.get(), buffer.data(), buffer.size());
            if (count <= 0)
                break;
            // Only the ends of lines are kept: what is read is counted, not held.
            tail += QByteArray(buffer.data(), count);
            for (qsizetype end = tail.indexOf('\n'); end >= 0; end = tail.indexOf('\n')) {
                const QByteArray line = tail.left(end + 1);
                if (line.endsWith(unknown) && line.startsWith("xxxx"))
                    ++longTold;
                else if (line.startsWith("set") && line.endsWith("\tReady\n"))
                    ++namesTold;
                tail.remove(0, end + 1);
            }
            if (tail.size() > 4096 + unknown.size())
                tail = tail.right(unknown.size() + 1);
        }
    }
    QCOMPARE(longTold, lineCount);
    QCOMPARE(namesTold, 20);
    // Its peak, while it still runs.
    QFile status(u"/proc/%1/status"_s.arg(adapter.id()));
    QVERIFY(status.open(QIODevice::ReadOnly));
    const QByteArray fields = status.readAll();
    const qsizetype at = fields.indexOf("VmHWM:");
    QVERIFY(at >= 0);
    const qint64 peakKilobytes = fields.mid(at + 6, fields.indexOf('\n', at) - at - 6)
                                     .trimmed()
                                     .split(' ')
                                     .value(0)
                                     .toLongLong();
    QVERIFY2(peakKilobytes < 64 * 1024, QByteArray::number(peakKilobytes).constData());
    adapter.input.reset();
    const zendrix::process::End end = adapter.wait();
    QVERIFY(end.exited);
    QCOMPARE(end.code, 0);
}

// A stop ends the whole group of a call: a script that runs the emulator ends on the
// termination, and the emulator under it, which outlives that, is killed after the grace given,
// all before the adapter ends. It would tell 1.5 s after the termination: the grace given
// (200 ms) ends it first, as the adapter's own (2 s) would not.
void AdapterAuditTest::endsTheWholeGroupOfAWrapper()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray place = folder.path().toUtf8();
    const QString wrapper = folder.filePath(u"mame"_s);
    writeFile(wrapper, "#!/bin/sh\n"
                       "[ \"$1\" = -showconfig ] && { echo 'rompath /configured/roms'; exit 0; }\n"
                       "echo $$ > '" +
                           place +
                           "/pid'\n"
                           "/bin/sh -c 'trap \"/bin/sleep 1.5; echo > \\\"$0\\\"/outlived\" TERM; "
                           "echo $$ > \"$0\"/child; "
                           "while :; do /bin/sleep 1; done' '" +
                           place +
                           "' &\n"
                           "wait\n");
    QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess adapter;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ZENDRIX_MAME"_s, wrapper);
    environment.insert(u"ZENDRIX_MAME_TEST_STOP_GRACE_MS"_s, u"200"_s);
    adapter.setProcessEnvironment(environment);
    adapter.start(QString::fromUtf8(ZENDRIX_MAME_TEST_VARIANT), {u"--audit"_s});
    QVERIFY(adapter.waitForStarted(deadlineMs));
    adapter.write("pong\n\n");
    QVERIFY(zendrix::testing::waitUntil(
        [&] { return readFile(folder.filePath(u"child"_s)).endsWith('\n'); },
        [&] { return adapter.state() == QProcess::NotRunning; }));
    const qint64 group = runningGroup(folder.path());
    QVERIFY(group > 0);

    QCOMPARE(kill(pid_t(adapter.processId()), SIGTERM), 0);
    QVERIFY(adapter.waitForFinished(deadlineMs));
    QCOMPARE(adapter.exitCode(), 128 + SIGTERM);
    // Nothing of the group, the emulator under the script included, is left once the adapter
    // has ended.
    QVERIFY(!groupRuns(group));
    QVERIFY(!QFile::exists(folder.filePath(u"outlived"_s)));
}

QTEST_GUILESS_MAIN(AdapterAuditTest)
#include "tst_adapter_audit.moc"
