// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/system/audit_request.h"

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
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include <poll.h>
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

// What the audit has been told to stop by, while it waits or a call runs.
class Stops
{
public:
    Stops(const AuditSettings& settings, AuditInput& input)
        : m_settings(settings), m_input(input), m_blocked(blockedSignalSet()),
          m_signals(signalfd(-1, &blockedSignalSet(), SFD_CLOEXEC | SFD_NONBLOCK))
    {}

    // The descriptors to wait on, each saying whether the audit goes on.
    std::array<CallWatch, 2> watches()
    {
        return {CallWatch{m_settings.input, std::bind_front(&Stops::readInput, this)},
                CallWatch{m_signals.get(), std::bind_front(&Stops::readSignal, this)}};
    }

    bool stopped() const { return m_inputEnded || m_signal != 0 || m_outputGone; }

    int status() const
    {
        if (m_signal != 0)
            return killedStatusBase + m_signal;
        return m_outputGone ? EXIT_FAILURE : EXIT_SUCCESS;
    }

    // Writes `bytes` to the output, in pieces that a pipe takes whole once it says it takes
    // more, so that a stop is seen while a reader is slow; false when the audit is stopped.
    bool write(std::string_view bytes)
    {
        std::array<CallWatch, 2> watched = watches();
        while (!bytes.empty() && !stopped()) {
            std::array<pollfd, 3> waited{pollfd{m_settings.output, POLLOUT, 0},
                                         pollfd{watched[0].descriptor, POLLIN, 0},
                                         pollfd{watched[1].descriptor, POLLIN, 0}};
            if (poll(waited.data(), waited.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                m_outputGone = true;
                break;
            }
            for (std::size_t index = 0; index < watched.size(); ++index)
                if (waited[index + 1].revents != 0)
                    watched[index].readable();
            if (waited[0].revents == 0 || stopped())
                continue;
            const ssize_t written = ::write(m_settings.output, bytes.data(),
                                            std::min<std::size_t>(bytes.size(), PIPE_BUF));
            if (written < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (written <= 0)
                m_outputGone = true;
            else
                bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return !stopped();
    }

    // Waits for a batch, or a stop, while no call runs.
    void waitForInput()
    {
        std::array<CallWatch, 2> watched = watches();
        std::array<pollfd, 2> waited{pollfd{watched[0].descriptor, POLLIN, 0},
                                     pollfd{watched[1].descriptor, POLLIN, 0}};
        if (poll(waited.data(), waited.size(), -1) < 0) {
            if (errno != EINTR)
                m_inputEnded = true;
            return;
        }
        for (std::size_t index = 0; index < waited.size(); ++index)
            if (waited[index].revents != 0)
                watched[index].readable();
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

    bool readInput()
    {
        std::array<char, 65536> buffer{};
        const ssize_t count = read(m_settings.input, buffer.data(), buffer.size());
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            return true;
        if (count <= 0) {
            m_inputEnded = true;
            return false;
        }
        m_input.append(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
        return true;
    }

    bool readSignal()
    {
        signalfd_siginfo received{};
        if (read(m_signals.get(), &received, sizeof received) != sizeof received)
            return true;
        m_signal = static_cast<int>(received.ssi_signo);
        return false;
    }

    const AuditSettings& m_settings;
    AuditInput& m_input;
    // Blocked first, so that the descriptor below takes them.
    process::SignalMaskGuard m_blocked;
    process::FileDescriptor m_signals;
    bool m_inputEnded = false;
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

class Audit
{
public:
    Audit(const AuditSettings& settings, Stops& stops) : m_settings(settings), m_stops(stops) {}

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
        if (m_stops.stopped())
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

    void check(std::span<const std::string> batch)
    {
        const BatchPlan plan = planBatch(batch);
        // Names that are none of a machine's never reach the emulator: they are told at once.
        std::unordered_map<std::string, std::string> verdicts{
            {std::string(), verdictText(Verdict::Unknown, knowsNoGameSentence({}))}};
        write(plan, verdicts, [](const std::string& machine) { return machine.empty(); });

        for (const std::span<const std::string> machines : callsWithin(plan.asked, namesRoom())) {
            if (m_stops.stopped())
                return;
            verdicts.clear();
            if (m_legacy) {
                for (const std::string& machine : machines)
                    verdicts.emplace(machine, verdictText(Verdict::NotChecked, cannotCheckPhrase));
            } else {
                verify(machines, verdicts);
            }
            if (m_stops.stopped())
                return;
            write(plan, verdicts,
                  [&](const std::string& machine) { return verdicts.contains(machine); });
        }
    }

private:
    CallEnd call(std::span<const std::string> command, std::chrono::milliseconds limit,
                 const CallReceiver& received)
    {
        std::array<CallWatch, 2> watches = m_stops.watches();
        return callEmulator(m_settings.emulator, command, limit, received, watches);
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

    void verify(std::span<const std::string> machines,
                std::unordered_map<std::string, std::string>& verdicts)
    {
        VerifyReading reading(machines, m_folders);
        LineSplitter output(emulatorLineLimit);
        LineSplitter error(emulatorLineLimit);
        const auto readLine = [&reading](std::string_view line) {
            reading.read(line);
        };
        const CallEnd end =
            call(verifyCommand(machines), m_settings.silenceLimit,
                 [&](CallStream stream, std::string_view bytes) {
                     (stream == CallStream::Output ? output : error).append(bytes, readLine);
                 });
        if (m_stops.stopped())
            return;
        output.finish(readLine);
        error.finish(readLine);

        // Of a set of which no file was found the emulator says nothing, and of the names it does
        // not know it names only the first: when it named one, its list of machines tells which
        // of the others are machines.
        std::vector<std::string> unmentioned;
        bool unknownNamed = false;
        for (const std::string& machine : machines) {
            const SetFindings::Summary summary = reading.findings(machine).summary;
            unknownNamed = unknownNamed || summary == SetFindings::Summary::Unknown;
            if (summary == SetFindings::Summary::Unmentioned)
                unmentioned.push_back(machine);
        }
        std::string notChecked;
        if (!answeredAll(end))
            notChecked = endPhrase(end);
        else if (!unmentioned.empty() && (unknownNamed || end.code == unknownSystemStatus))
            notChecked = markUnknown(unmentioned, reading);
        if (m_stops.stopped())
            return;

        std::map<std::string, std::string> archiveNames;
        const ArchiveNaming archiveName = [&](const std::string& set) -> std::string {
            auto [named, inserted] = archiveNames.try_emplace(set);
            if (inserted)
                named->second = archiveOf(set);
            return named->second;
        };
        for (const std::string& machine : machines) {
            const SetFindings& findings = reading.findings(machine);
            if (findings.summary == SetFindings::Summary::Unmentioned && !notChecked.empty())
                verdicts.emplace(machine, verdictText(Verdict::NotChecked, notChecked));
            else
                verdicts.emplace(machine, verdictOf(machine, findings, archiveName));
        }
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

    // Writes the lines of the plan's names whose machine `told` accepts, in the plan's order.
    template <typename Told>
    void write(const BatchPlan& plan, const std::unordered_map<std::string, std::string>& verdicts,
               Told told)
    {
        std::string lines;
        for (std::size_t index = 0; index < plan.names.size(); ++index) {
            const std::string& machine = plan.machines[index];
            if (!told(machine))
                continue;
            std::string verdict = verdicts.at(machine);
            // A folder's name in a verdict may hold anything; the line holds no tab or newline.
            for (char& character : verdict)
                if (character == '\t' || character == '\n' || character == '\r')
                    character = ' ';
            lines += plan.names[index] + '\t' + verdict + '\n';
        }
        m_stops.write(lines);
    }

    const AuditSettings& m_settings;
    Stops& m_stops;
    bool m_legacy = false;
    std::optional<std::string> m_searchPath;
    std::vector<std::string> m_folders;
};

} // namespace

int runAudit(const AuditSettings& settings)
{
    // A reader that has gone ends the audit through a failed write, not through a signal.
    const process::SignalIgnoredGuard brokenPipes(SIGPIPE);
    AuditInput input;
    Stops stops(settings, input);
    Audit audit(settings, stops);
    if (!audit.prepare())
        return stops.status();
    while (!stops.stopped()) {
        if (!input.hasBatch()) {
            stops.waitForInput();
            continue;
        }
        audit.check(input.takeBatch());
    }
    return stops.status();
}

} // namespace zendrix::adapter
