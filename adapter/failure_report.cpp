// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/failure_report.h"

#include <algorithm>
#include <csignal>
#include <iterator>
#include <string_view>

namespace zendrix::adapter {

namespace {

// The emulator's exit statuses that the report tells apart.
constexpr int missingFilesStatus = 2;
// Sends reportFailure() to rejectedOption(), which quotes the lines that begin with "Error".
constexpr int invalidConfigStatus = 6;

using Lines = std::vector<std::string>;

// Drops lines of nothing but spaces and tabs from both ends and copies what is between, inner
// blank lines included: {"", "a", " ", "b", "\t"} becomes {"a", " ", "b"}. The result owns its
// strings, so it may outlive the span it was made from.
Lines withoutBlankEnds(std::span<const std::string> lines)
{
    const auto isBlank = [](const std::string& line) {
        return line.find_first_not_of(" \t") == std::string::npos;
    };
    const auto first = std::ranges::find_if_not(lines, isBlank);
    auto last = lines.end();
    // Stops at `first`, not at the beginning: when every line is blank, or there is none, `first`
    // is already the end, so nothing before it is read and the result is empty.
    while (last != first && isBlank(*(last - 1)))
        --last;
    return {first, last};
}

// The lines from the first that `starts` accepts to the end: the emulator writes what it has to
// say about a failure last, after whatever its libraries said while it started. The whole tail
// when no line is accepted.
template <typename Predicate>
Lines fromFirstLine(std::span<const std::string> tail, Predicate starts)
{
    const auto first = std::ranges::find_if(tail, starts);
    // Both cases are trimmed, so with the predicates used here an empty result means that the
    // whole tail held nothing but blank lines. The callers' choice of words rests on that.
    return withoutBlankEnds(first == tail.end() ? tail : std::span(first, tail.end()));
}

// Splits the ROM path at each ";" and drops empty entries, keeping the order. No path at all gives
// an empty list, for which the report shows no folder part.
Lines searchPathFolders(const std::optional<std::string>& romPath)
{
    Lines folders;
    if (!romPath)
        return folders;
    std::string_view rest = *romPath;
    while (!rest.empty()) {
        // Without a further ";", find() gives npos, which min() turns into the length of what is
        // left, so the last folder needs no separator after it.
        const std::size_t end = std::min(rest.find(';'), rest.size());
        if (end > 0)
            folders.emplace_back(rest.substr(0, end));
        // Steps over the ";" as well, but never past the end, which remove_prefix() does not
        // allow. For "a;;b" the rest goes from "a;;b" to ";b", then "b", then nothing, and the
        // folders are "a" and "b".
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return folders;
}

// Words that otherEnd() puts between the number and the full stop, hence the leading space.
// Statuses that have a report of their own are sorted out by reportFailure() before this is asked;
// one without a meaning here is shown as a bare number.
std::string statusMeaning(int status)
{
    switch (status) {
    case 1:
        return " (its own checks of the game failed)";
    case 3:
        return " (a fatal error)";
    case 4:
        return " (a device could not be set up)";
    default:
        return {};
    }
}

// The emulator says the same of a set it cannot open for every file it looks for in it.
Lines withoutRepeats(Lines lines)
{
    // Keeps the first of equal lines and the order of the rest, wherever the repeats stand. Each
    // line is compared with all those kept so far, so the cost grows with the square of their
    // number; the input is a short tail.
    Lines kept;
    for (std::string& line : lines)
        if (std::ranges::find(kept, line) == kept.end())
            kept.push_back(std::move(line));
    return kept;
}

FailureReport missingFiles(std::span<const std::string> tail, const StartContext& context)
{
    // An empty machine name would leave gaps in the sentences, so the set here and the game in the
    // summary each have general words to fall back on.
    const std::string set = context.machine.empty()
                                ? std::string("the game's ROM set")
                                : "the complete ROM set " + context.machine + ".zip";
    return {
        "The emulator could not start " +
            (context.machine.empty() ? std::string("the game") : context.machine) +
            ": files the game needs are missing or wrong.",
        withoutRepeats(fromFirstLine(tail,
                                     [](const std::string& line) {
                                         // A set it could not open, a file it did not find or found
                                         // wrong.
                                         return line.starts_with("unzip:") ||
                                                line.starts_with("un7z:") ||
                                                line.find("NOT FOUND") != std::string::npos ||
                                                line.find("WRONG") != std::string::npos;
                                     })),
        searchPathFolders(context.romPath),
        "Put " + set +
            " into one of these folders (on Debian: ~/mame/roms), or pick in Zendrix the folder "
            "that holds it. A set made for another version of the emulator may lack some of the "
            "files named above.",
    };
}

// Quotes the emulator from its "Unknown system" line on, so that any names it suggests after that
// line are kept, and builds the advice from whether there is anything to quote.
FailureReport unknownSystem(std::span<const std::string> tail, const StartContext& context)
{
    Lines lines = fromFirstLine(
        tail, [](const std::string& line) { return line.starts_with("Unknown system"); });
    std::string advice = "A ROM file must bear the game's short name, for instance galaga.zip for "
                         "Galaga.";
    // A name the adapter refused never reached the emulator, which so suggested none.
    if (context.machine.starts_with('-'))
        advice += " No game's name begins with \"-\": the emulator would take it for one of its "
                  "options, so it was not started.";
    // Has to be settled before `lines` is moved into the report below: only with lines to show may
    // the advice speak of "the names above".
    advice += lines.empty() ? " Pick the file of a game the emulator knows, or rename yours after "
                              "its game"
                            : " Pick the file of a game the emulator knows, or rename yours after "
                              "one of the names above";
    advice += "; on Debian, ROM sets go into ~/mame/roms.";
    return {
        context.machine.empty() ? std::string("The emulator knows no such game.")
                                : "The emulator knows no game called " + context.machine + '.',
        std::move(lines),
        {},
        std::move(advice),
    };
}

// Unlike fromFirstLine(), picks out each line that begins with "Error" and leaves out whatever
// stands between them. Without such a line the whole trimmed tail is shown, so the user still sees
// what was written.
FailureReport rejectedOption(std::span<const std::string> tail)
{
    Lines errors;
    std::ranges::copy_if(tail, std::back_inserter(errors),
                         [](const std::string& line) { return line.starts_with("Error"); });
    return {
        "The emulator refused an option it was given.",
        errors.empty() ? withoutBlankEnds(tail) : errors,
        {},
        "zendrix-mame passes on unchanged what it does not know as one of Zendrix's switches, "
        "and the emulator knows no such option. Leave it out, or correct it in the emulator's "
        "settings (~/.mame/mame.ini).",
    };
}

// The report for an end with no more specific explanation. Signal 11 named SIGSEGV reads "killed
// by signal 11 (SIGSEGV)."; status 3 reads "stopped with status 3 (a fatal error)."
FailureReport otherEnd(const EmulatorOutcome& outcome, std::span<const std::string> tail)
{
    Lines lines = withoutBlankEnds(tail);
    // Chosen while `lines` still holds its content, since both returns below move it away.
    std::string advice = lines.empty()
                             ? "The emulator wrote nothing on its standard error about it."
                             : "The emulator's own lines above say what went wrong.";
    if (outcome.kind == EmulatorOutcome::Kind::Killed)
        return {"The emulator stopped unexpectedly: it was killed by signal " +
                    std::to_string(outcome.code) +
                    (outcome.signalName.empty() ? std::string() : " (" + outcome.signalName + ")") +
                    '.',
                std::move(lines),
                {},
                "Start the game again. " + advice};
    return {"The emulator stopped with status " + std::to_string(outcome.code) +
                statusMeaning(outcome.code) + '.',
            std::move(lines),
            {},
            std::move(advice)};
}

} // namespace

// Sorts the outcome into one report, or into none when the end is no failure to tell the user
// about. The tail is used only for an emulator that ran; for the first two kinds the outcome's own
// problem text takes its place.
std::optional<FailureReport> reportFailure(const EmulatorOutcome& outcome,
                                           std::span<const std::string> standardErrorTail,
                                           const StartContext& context)
{
    using enum EmulatorOutcome::Kind;
    switch (outcome.kind) {
    case NotFound:
        return FailureReport{"The emulator cannot be found: " + outcome.problem + '.',
                             {},
                             {},
                             "Install it (on Debian: sudo apt-get install mame), or set "
                             "ZENDRIX_MAME to the emulator's path."};
    case CannotStart:
        return FailureReport{"The emulator " + context.emulator +
                                 " cannot be started: " + outcome.problem + '.',
                             {},
                             {},
                             "Check that it is a program for this system that you may run, or "
                             "set ZENDRIX_MAME to another emulator's path."};
    case Exited:
        // Tested before the particular statuses: after a requested stop, even status 2 or 6 is no
        // failure.
        if (outcome.code == 0 || outcome.stopRequested)
            return std::nullopt;
        if (outcome.code == missingFilesStatus)
            return missingFiles(standardErrorTail, context);
        if (outcome.code == unknownSystemStatus)
            return unknownSystem(standardErrorTail, context);
        if (outcome.code == invalidConfigStatus)
            return rejectedOption(standardErrorTail);
        return otherEnd(outcome, standardErrorTail);
    case Killed:
        // These three signals are the usual ways to ask a program to end, so they count as a
        // wanted stop even when `stopRequested` is not set. Another signal, such as SIGSEGV, is
        // reported unless a stop was requested.
        if (outcome.stopRequested || outcome.code == SIGINT || outcome.code == SIGTERM ||
            outcome.code == SIGHUP)
            return std::nullopt;
        return otherEnd(outcome, standardErrorTail);
    }
    return std::nullopt;
}

// Lays the report out for plain text output: the summary, then the parts that have lines, each
// after an empty line and indented by four spaces, and the advice last, on the same line as its
// heading. The window shows the parts in the same order under the same headings.
std::string reportText(const FailureReport& report)
{
    std::string text = report.summary + '\n';
    // A part without lines loses its heading and its empty line too, so no heading stands over
    // nothing.
    const auto appendPart = [&text](const char* heading, const Lines& lines) {
        if (lines.empty())
            return;
        text += '\n';
        text += heading;
        text += '\n';
        for (const std::string& line : lines)
            text += "    " + line + '\n';
    };
    appendPart(emulatorLinesHeading, report.emulatorLines);
    appendPart(searchedFoldersHeading, report.searchedFolders);
    text += '\n';
    text += adviceHeading;
    text += ' ' + report.advice + '\n';
    return text;
}

} // namespace zendrix::adapter
