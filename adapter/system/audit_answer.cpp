// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/system/audit_answer.h"

#include "adapter/core/audit_input.h"
#include "adapter/core/emulator_command.h"
#include "adapter/core/emulator_config.h"
#include "adapter/core/failure_report.h"
#include "adapter/core/set_words.h"
#include "adapter/core/title_listing.h"
#include "adapter/core/verify_reading.h"
#include "adapter/system/adapter_main.h"
#include "adapter/system/child_process.h"
#include "adapter/system/emulator_call.h"
#include "handoff/mame_handoff.h"
#include "process/posix_parts.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include <poll.h>
#include <sched.h>
#include <sys/signalfd.h>

extern char** environ;

namespace zendrix::adapter {

namespace {

constexpr std::string_view programName = handoff::mame.adapterName;

// The emulator writes short lines; a longer one is cut, which leaves what it is about readable.
constexpr std::size_t emulatorLineLimit = 64 * 1024;

using Verdict = handoff::Verdict;

std::optional<std::string> environmentValue(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

// The room this system gives a program's arguments, less this process's environment, which the
// emulator gets too, and a sixteenth for what the system adds of its own.
std::size_t systemArgumentRoom()
{
    const long limit = sysconf(_SC_ARG_MAX);
    std::size_t room = limit > 0 ? static_cast<std::size_t>(limit) : 128 * 1024;
    room -= room / 16;
    std::size_t environment = sizeof(char*);
    for (char** variable = environ; *variable != nullptr; ++variable)
        environment += std::strlen(*variable) + 1 + sizeof(char*);
    return room > environment ? room - environment : 0;
}

// The processor cores this process may run on.
std::size_t usableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        return static_cast<std::size_t>(std::max(1, CPU_COUNT(&cores)));
    return 1;
}

// The memory that the system can give without swapping, as it says; room for one call when it
// does not say.
std::size_t availableMemory()
{
    std::ifstream info("/proc/meminfo");
    std::string key;
    std::size_t kilobytes = 0;
    std::string unit;
    while (info >> key >> kilobytes >> unit)
        if (key == "MemAvailable:")
            return kilobytes * 1024;
    return callMemoryBytes;
}

// What the audit has been told to stop by: a signal, or a reader that has gone.
class StopRequests
{
public:
    StopRequests()
        : m_blocked(blockedSignalSet()),
          m_signals(signalfd(-1, &blockedSignalSet(), SFD_CLOEXEC | SFD_NONBLOCK))
    {}

    // The signals' descriptor as a watch, which says whether the audit goes on.
    CallWatch watch()
    {
        return {m_signals.get(), [this] {
                    readSignal();
                    return !stopped();
                }};
    }

    int descriptor() const { return m_signals.get(); }

    void readSignal()
    {
        signalfd_siginfo received{};
        if (read(m_signals.get(), &received, sizeof received) == sizeof received)
            m_signal = static_cast<int>(received.ssi_signo);
    }

    void outputGone() { m_outputGone = true; }
    bool stopped() const { return m_signal != 0 || m_outputGone; }

    int status() const
    {
        if (m_signal != 0)
            return killedStatusBase + m_signal;
        return m_outputGone ? EXIT_FAILURE : EXIT_SUCCESS;
    }

private:
    static const sigset_t& blockedSignalSet()
    {
        static const sigset_t set = [] {
            sigset_t signals;
            sigemptyset(&signals);
            for (const int signal : {SIGINT, SIGTERM, SIGHUP})
                sigaddset(&signals, signal);
            return signals;
        }();
        return set;
    }

    // Blocked first, so that the descriptor below takes them.
    process::SignalMaskGuard m_blocked;
    process::FileDescriptor m_signals;
    bool m_outputGone = false;
    int m_signal = 0;
};

std::string endPhrase(const CallEnd& end)
{
    switch (end.kind) {
    case CallEnd::Kind::NotStarted:
        return "the emulator cannot be started: " + end.problem;
    case CallEnd::Kind::Exited:
        return "the emulator stopped with status " + std::to_string(end.code);
    case CallEnd::Kind::Killed:
        return "the emulator was killed by signal " + std::to_string(end.code) + " (" +
               strsignal(end.code) + ')';
    case CallEnd::Kind::Silent:
    case CallEnd::Kind::Stopped:
        break;
    }
    return std::string(handoff::didNotAnswerPhrase);
}

// The statuses of a -verifyroms that has told of every name: all well or none found, files
// missing or wrong, a name it does not know.
bool answeredAll(const CallEnd& end)
{
    return end.kind == CallEnd::Kind::Exited && (end.code == 0 || end.code == 2 || end.code == 5);
}

// A verdict as its line holds it: a folder's name in it may hold anything, the line no tab or
// newline.
std::string lineOf(std::string_view name, std::string verdict)
{
    for (char& character : verdict)
        if (character == '\t' || character == '\n' || character == '\r')
            character = ' ';
    std::string line(name);
    line += '\t';
    line += verdict;
    line += '\n';
    return line;
}

// One -verifyroms call under way, and what it has said so far.
struct VerifyCall
{
    VerifyCall(const std::string& program, std::span<const std::string> command,
               std::vector<std::string> asked, std::vector<std::string> folders,
               std::chrono::milliseconds silenceLimit)
        : machines(std::move(asked)), reading(machines, std::move(folders)),
          call(program, command, silenceLimit)
    {}

    std::vector<std::string> machines;
    VerifyReading reading;
    LineSplitter output{emulatorLineLimit};
    LineSplitter error{emulatorLineLimit};
    EmulatorCall call;
};

class Audit
{
public:
    Audit(const AuditSettings& settings, StopRequests& stopRequests)
        : m_settings(settings), m_stopRequests(stopRequests),
          m_slots(settings.calls ? *settings.calls : callSlots(usableCores(), availableMemory())),
          m_readAhead((m_slots + 1) * callNamesLimit)
    {}

    // Reads the emulator's settings; false when the audit was stopped meanwhile.
    bool prepare()
    {
        std::string answer;
        bool tooLong = false;
        const std::vector<std::string> command{m_settings.emulator, "-showconfig"};
        const CallEnd end =
            call(command, m_settings.configLimit, [&](CallStream stream, std::string_view bytes) {
                if (stream != CallStream::Output || tooLong)
                    return;
                answer.append(bytes);
                tooLong = answer.size() > capturedOutputLimit;
            });
        if (m_stopRequests.stopped())
            return false;
        // As for a game: what it wrote before it ended, however it ended.
        const bool read =
            (end.kind == CallEnd::Kind::Exited || end.kind == CallEnd::Kind::Killed) && !tooLong;
        ConfigProbe probe = readConfigAnswer(
            m_settings.emulator, read ? std::optional(answer) : std::nullopt, environmentValue);
        if (!read)
            probe.notice = "could not read the settings of " + m_settings.emulator +
                           " from its -showconfig; only the ROM folder is searched";
        if (probe.legacy) {
            std::cerr << programName << ": " << m_settings.emulator
                      << " lists no core options in its -showconfig: it cannot check ROM sets\n";
            m_legacy = true;
            return true;
        }
        if (!probe.notice.empty())
            std::cerr << programName << ": " << probe.notice << '\n';
        RomSearchPath searchPath = romSearchPath(m_settings.romFolder, probe.config);
        if (!searchPath.notice.empty())
            std::cerr << programName << ": " << searchPath.notice << '\n';
        m_searchPath = std::move(searchPath.given);
        m_folders = searchPathFolders(searchPath.used);
        return true;
    }

    // Reads, calls and writes until the input has ended and every name read is told, or a stop.
    void run()
    {
        const AuditInput::Events events{
            [this](std::string_view name) { readName(name); },
            [this](std::string_view piece, bool ends) { readLongLine(piece, ends); },
            [this] {
                if (!m_batches.empty())
                    m_batches.back().complete = true;
            }};
        while (!m_stopRequests.stopped()) {
            startCalls();
            if (m_inputEnded && m_calls.empty() && m_batches.empty() && m_held.empty() &&
                !m_passingLongLine)
                break;
            std::vector<pollfd> waited{
                {m_stopRequests.descriptor(), POLLIN, 0},
                {readsInput() ? m_settings.input : -1, POLLIN, 0},
                {m_held.size() > m_heldFrom ? m_settings.output : -1, POLLOUT, 0}};
            process::Clock::time_point look = process::Clock::time_point::max();
            for (const std::unique_ptr<VerifyCall>& verify : m_calls) {
                verify->call.addWaited(waited);
                look = std::min(look, verify->call.nextLook());
            }
            const int timeout =
                look == process::Clock::time_point::max() ? -1 : process::millisecondsUntil(look);
            if (poll(waited.data(), waited.size(), timeout) < 0 && errno != EINTR) {
                m_stopRequests.outputGone();
                break;
            }
            if (waited[0].revents != 0)
                m_stopRequests.readSignal();
            if (waited[2].revents != 0)
                writeHeld();
            if (waited[1].revents != 0)
                readInput(events);
            serveCalls(std::span(waited).subspan(3));
        }
        if (m_stopRequests.stopped()) {
            std::vector<EmulatorCall*> running;
            for (const std::unique_ptr<VerifyCall>& verify : m_calls)
                running.push_back(&verify->call);
            EmulatorCall::stop(running, m_settings.stopGrace);
        }
    }

private:
    struct Batch
    {
        std::deque<std::string> machines;
        // Its empty line, or the end of the input, has come.
        bool complete = false;
    };

    CallEnd call(std::span<const std::string> command, std::chrono::milliseconds limit,
                 const CallReceiver& received)
    {
        const std::array<CallWatch, 1> watches{m_stopRequests.watch()};
        return callEmulator(m_settings.emulator, command, limit, received, watches,
                            m_settings.stopGrace);
    }

    // Input is read while what waits for a call and what waits for the reader are small.
    bool readsInput() const
    {
        return !m_inputEnded && m_waiting < m_readAhead && m_held.size() - m_heldFrom < heldLimit;
    }

    void readInput(const AuditInput::Events& events)
    {
        std::array<char, 65536> buffer{};
        const ssize_t count = read(m_settings.input, buffer.data(), buffer.size());
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (count <= 0) {
            m_inputEnded = true;
            m_input.finish(events);
            return;
        }
        m_input.append(std::string_view(buffer.data(), static_cast<std::size_t>(count)), events);
    }

    void readName(std::string_view name)
    {
        // Names that are none of a machine's never reach the emulator: they are told at once.
        if (!isMachineName(name)) {
            hold(lineOf(name, verdictText(Verdict::Unknown, knowsNoGameSentence({}))));
            return;
        }
        std::string machine = machineSpelling(name);
        auto [owed, isNew] = m_owed.try_emplace(machine);
        if (std::ranges::find(owed->second, name) == owed->second.end())
            owed->second.emplace_back(name);
        if (!isNew)
            return;
        if (m_batches.empty() || m_batches.back().complete)
            m_batches.emplace_back();
        m_batches.back().machines.push_back(std::move(machine));
        ++m_waiting;
    }

    // A line longer than any name is passed on to the output as it comes, and told Unknown.
    void readLongLine(std::string_view piece, bool ends)
    {
        m_passingLongLine = true;
        m_held.append(piece);
        if (!ends)
            return;
        m_held += lineOf({}, verdictText(Verdict::Unknown, knowsNoGameSentence({})));
        m_passingLongLine = false;
        for (const std::string& line : m_deferred)
            m_held += line;
        m_deferred.clear();
    }

    void hold(std::string line)
    {
        if (m_passingLongLine)
            m_deferred.push_back(std::move(line));
        else
            m_held += line;
    }

    void writeHeld()
    {
        // In pieces that a pipe takes whole once it says it takes more, so that nothing blocks.
        const std::string_view bytes = std::string_view(m_held).substr(m_heldFrom, PIPE_BUF);
        const ssize_t written = write(m_settings.output, bytes.data(), bytes.size());
        if (written < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (written <= 0) {
            m_stopRequests.outputGone();
            return;
        }
        m_heldFrom += static_cast<std::size_t>(written);
        if (m_heldFrom == m_held.size() || m_heldFrom > heldLimit) {
            m_held.erase(0, m_heldFrom);
            m_heldFrom = 0;
        }
    }

    // Every name of `machine` with its verdict.
    void tell(const std::string& machine, const std::string& verdict)
    {
        const auto owed = m_owed.find(machine);
        if (owed == m_owed.end())
            return;
        for (const std::string& name : owed->second)
            hold(lineOf(name, verdict));
        m_owed.erase(owed);
    }

    // Starts calls while there is room for them, the names in the order read: a batch's names
    // go only into calls of their own, and its calls start once those of the batches before it
    // have.
    void startCalls()
    {
        while (!m_stopRequests.stopped() && m_calls.size() < m_slots && !m_batches.empty() &&
               m_held.size() - m_heldFrom < heldLimit) {
            Batch& batch = m_batches.front();
            if (batch.machines.empty()) {
                if (!batch.complete)
                    return;
                m_batches.pop_front();
                continue;
            }
            // A batch that is still coming is shared out once it is complete, or once no more
            // of it is read for now.
            const bool complete = batch.complete || m_inputEnded;
            if (!complete && batch.machines.size() < callNamesLimit && readsInput())
                return;
            std::size_t count = complete
                                    ? nextCallSize(batch.machines.size(), m_slots - m_calls.size())
                                    : std::min(batch.machines.size(), callNamesLimit);
            std::vector<std::string> machines;
            const std::size_t room = namesRoom();
            std::size_t used = 0;
            while (machines.size() < count) {
                const std::size_t cost = argumentBytes(std::span(&batch.machines.front(), 1));
                if (!machines.empty() && used + cost > room)
                    break;
                used += cost;
                machines.push_back(std::move(batch.machines.front()));
                batch.machines.pop_front();
            }
            m_waiting -= machines.size();
            if (m_legacy) {
                for (const std::string& machine : machines)
                    tell(machine, verdictText(Verdict::NotChecked, cannotCheckPhrase));
                continue;
            }
            auto verify = std::make_unique<VerifyCall>(m_settings.emulator, verifyCommand(machines),
                                                       std::move(machines), m_folders,
                                                       m_settings.silenceLimit);
            if (!verify->call.running()) {
                judge(*verify, *verify->call.end());
                continue;
            }
            m_calls.push_back(std::move(verify));
        }
    }

    void serveCalls(std::span<const pollfd> waited)
    {
        for (std::size_t index = 0; index < m_calls.size() && !m_stopRequests.stopped(); ++index) {
            VerifyCall& verify = *m_calls[index];
            const auto readLine = [&verify](std::string_view line) {
                verify.reading.read(line);
            };
            const std::optional<CallEnd> end = verify.call.serve(
                waited.subspan(index * EmulatorCall::waitedCount, EmulatorCall::waitedCount),
                [&](CallStream stream, std::string_view bytes) {
                    (stream == CallStream::Output ? verify.output : verify.error)
                        .append(bytes, readLine);
                });
            for (const std::string& machine : verify.reading.takeCompleted())
                tell(machine,
                     verdictOf(machine, verify.reading.findings(machine), archiveNaming()));
            if (end) {
                verify.error.finish(readLine);
                verify.output.finish(readLine);
                judge(verify, *end);
            }
        }
        // The calls that have ended go once all are served: the descriptors above are theirs.
        std::erase_if(m_calls, [](const std::unique_ptr<VerifyCall>& verify) {
            return !verify->call.running();
        });
    }

    // How verdicts name archives, each looked for once in a while.
    ArchiveNaming archiveNaming()
    {
        return [this](const std::string& set) -> std::string {
            auto [named, inserted] = m_archiveNames.try_emplace(set);
            if (inserted)
                named->second = archiveOf(set);
            return named->second;
        };
    }

    // The verdicts of the names of a call that has ended that it has not told yet.
    void judge(VerifyCall& verify, const CallEnd& end)
    {
        if (m_stopRequests.stopped())
            return;
        VerifyReading& reading = verify.reading;
        // Of a set of which no file was found the emulator says nothing, and of the names it does
        // not know it names only the first: when it named one, its list of machines tells which
        // of the others are machines.
        std::vector<std::string> unmentioned;
        bool unknownNamed = false;
        for (const std::string& machine : verify.machines) {
            const SetFindings::Summary summary = reading.findings(machine).summary;
            unknownNamed = unknownNamed || summary == SetFindings::Summary::Unknown;
            if (summary == SetFindings::Summary::Unmentioned && m_owed.contains(machine))
                unmentioned.push_back(machine);
        }
        std::string notChecked;
        if (!answeredAll(end))
            notChecked = endPhrase(end);
        else if (!unmentioned.empty() && (unknownNamed || end.code == unknownSystemStatus))
            notChecked = markUnknown(unmentioned, reading);
        if (m_stopRequests.stopped())
            return;
        const ArchiveNaming archiveName = archiveNaming();
        for (const std::string& machine : verify.machines) {
            if (!m_owed.contains(machine))
                continue;
            const SetFindings& findings = reading.findings(machine);
            if (findings.summary == SetFindings::Summary::Unmentioned && !notChecked.empty())
                tell(machine, verdictText(Verdict::NotChecked, notChecked));
            else
                tell(machine, verdictOf(machine, findings, archiveName));
        }
        m_archiveNames.clear();
    }

    std::vector<std::string> verifyCommand(std::span<const std::string> machines) const
    {
        std::vector<std::string> command{m_settings.emulator};
        if (m_searchPath)
            command.insert(command.end(), {"-rompath", *m_searchPath});
        command.emplace_back("-verifyroms");
        command.insert(command.end(), machines.begin(), machines.end());
        return command;
    }

    std::size_t namesRoom() const
    {
        if (m_settings.namesRoom)
            return *m_settings.namesRoom;
        const std::size_t room = systemArgumentRoom();
        const std::size_t others = argumentBytes(verifyCommand({}));
        return room > others ? room - others : 0;
    }

    // Asks the emulator which of `machines` it knows; those it does not are Unknown. Empty when
    // it told, else why it did not.
    std::string markUnknown(std::span<const std::string> machines, VerifyReading& reading)
    {
        std::vector<std::string> command{m_settings.emulator, "-listfull"};
        command.insert(command.end(), machines.begin(), machines.end());
        std::string answer;
        const CallEnd end =
            call(command, m_settings.silenceLimit, [&](CallStream stream, std::string_view bytes) {
                if (stream == CallStream::Output && answer.size() <= capturedOutputLimit)
                    answer.append(bytes);
            });
        if (!answeredAll(end) || answer.size() > capturedOutputLimit)
            return endPhrase(end);
        std::unordered_set<std::string> known;
        const std::string listing = titleListing(answer).value_or(std::string());
        for (std::string_view rest = listing; !rest.empty();) {
            const std::size_t lineEnd = std::min(rest.find('\n'), rest.size());
            if (const std::optional<handoff::TitleLine> line =
                    handoff::parseTitleLine(rest.substr(0, lineEnd)))
                known.emplace(line->name);
            rest.remove_prefix(std::min(lineEnd + 1, rest.size()));
        }
        for (const std::string& machine : machines)
            if (!known.contains(machine))
                reading.findings(machine).summary = SetFindings::Summary::Unknown;
        return {};
    }

    // The name of the archive or folder of `set` that the search path holds first, as the
    // emulator looks for it: SET.zip, SET.7z, the folder SET; SET.zip when there is none.
    std::string archiveOf(const std::string& set) const
    {
        StartContext context;
        context.machine = set;
        context.romPath = std::string();
        for (const std::string& folder : m_folders)
            *context.romPath += folder + ';';
        for (const std::string& candidate : setCandidates(context)) {
            std::error_code error;
            if (std::filesystem::exists(candidate, error))
                return std::filesystem::path(candidate).filename().string();
        }
        return set + ".zip";
    }

    // What waits for a slow reader beyond which no input is read and no call started.
    static constexpr std::size_t heldLimit = std::size_t(1) << 20;

    const AuditSettings& m_settings;
    StopRequests& m_stopRequests;
    const std::size_t m_slots;
    // The most names read that wait for a call.
    const std::size_t m_readAhead;
    bool m_legacy = false;
    std::optional<std::string> m_searchPath;
    std::vector<std::string> m_folders;

    AuditInput m_input;
    bool m_inputEnded = false;
    // The machines owed a verdict, each with its names as given, in a call or waiting for one.
    std::unordered_map<std::string, std::vector<std::string>> m_owed;
    std::deque<Batch> m_batches;
    std::size_t m_waiting = 0;
    std::vector<std::unique_ptr<VerifyCall>> m_calls;
    std::map<std::string, std::string> m_archiveNames;

    // The output not yet written, from m_heldFrom on.
    std::string m_held;
    std::size_t m_heldFrom = 0;
    bool m_passingLongLine = false;
    // Verdicts that wait for a long line to have passed.
    std::vector<std::string> m_deferred;
};

} // namespace

int runAudit(const AuditSettings& settings)
{
    // A reader that has gone ends the audit through a failed write, not through a signal.
    const process::SignalIgnoredGuard brokenPipes(SIGPIPE);
    StopRequests stopRequests;
    Audit audit(settings, stopRequests);
    if (audit.prepare())
        audit.run();
    return stopRequests.status();
}

} // namespace zendrix::adapter
