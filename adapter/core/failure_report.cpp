// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/core/failure_report.h"

#include "adapter/core/emulator_config.h"
#include "adapter/core/set_words.h"
#include "handoff/mame_handoff.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

namespace zendrix::adapter {

namespace {

// Turns the end of an emulator run into a report for a person, or into nothing when it was no
// failure. reportFailure() is the way in: it first makes control characters visible in copies of
// the names and lines, then untitledReport() chooses a helper by the kind of end and the exit
// status, and the title is set last. The helpers select lines from the standard error tail and
// pair them with advice. Around this, outcomeOf() prepares the outcome, setCandidates() lists
// where a set may lie and reportText() lays out the finished report. Nothing here starts a program
// or looks at the disk.
std::string adapterName()
{
    return std::string(handoff::mame.adapterName);
}

// The emulator's exit statuses that the report tells apart.
constexpr int missingFilesStatus = 2;
// A failing status other than these two and unknownSystemStatus ends in otherEnd(), which quotes
// the number.
constexpr int invalidConfigStatus = 6;

using Lines = std::vector<std::string>;

// Copies the lines without the blank ones at either end; blank lines between others stay. When all
// are blank, `first` is the end, the loop stops before it looks at a line, and the result is
// empty.
Lines withoutBlankEnds(std::span<const std::string> lines)
{
    const auto isBlank = [](const std::string& line) {
        return line.find_first_not_of(" \t") == std::string::npos;
    };
    const auto first = std::ranges::find_if_not(lines, isBlank);
    auto last = lines.end();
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
    // For the tail "audio warning", "Unknown system 'x'", "" and a test for "Unknown system", only
    // the second line remains: the first lies before the match and the last is blank.
    const auto first = std::ranges::find_if(tail, starts);
    return withoutBlankEnds(first == tail.end() ? tail : std::span(first, tail.end()));
}

// The text starts with a space because otherEnd() puts it straight after the number, as in "status
// 3 (a fatal error)". A status not listed adds nothing.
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
    // Comparing with the lines already kept, rather than sorting, leaves them in the order the
    // emulator wrote them. The cost grows with the square of the count, which suits a short tail.
    Lines kept;
    for (std::string& line : lines)
        if (std::ranges::find(kept, line) == kept.end())
            kept.push_back(std::move(line));
    return kept;
}

// The first set found that the emulator could not open as an archive: it names the archive in a
// line of its unzip or un7z code. Empty when there is none.
std::string unreadableSet(std::span<const std::string> tail, const StartContext& context)
{
    // The sets form the outer loop, so with several unreadable ones the first in search order
    // wins, whatever the order of the lines. The path can be found in a line because
    // reportFailure() has put both through the same shownName().
    for (const std::string& set : context.setsFound)
        for (const std::string& line : tail)
            if ((line.starts_with("unzip:") || line.starts_with("un7z:")) &&
                line.find(set) != std::string::npos)
                return set;
    return {};
}

// Tells three cases apart, in this order: a set that was found but cannot be opened, a set that
// was found but does not satisfy the emulator, and no set found at all. Only the last advises
// putting a set into a folder.
FailureReport missingFiles(std::span<const std::string> tail, const StartContext& context)
{
    Lines said = withoutRepeats(fromFirstLine(tail, [](const std::string& line) {
        // A set it could not open, a file it did not find or found wrong.
        return line.starts_with("unzip:") || line.starts_with("un7z:") ||
               line.find("NOT FOUND") != std::string::npos ||
               line.find("WRONG") != std::string::npos;
    }));
    const std::string game = context.machine.empty() ? std::string("the game") : context.machine;

    // Where the set already lies, the advice is about that file, never to put it there.
    if (const std::string broken = unreadableSet(tail, context); !broken.empty()) {
        // The list of folders stays empty here, since the file at fault is known and named.
        return {unreadableArchiveSentence(broken, true),
                std::move(said),
                {},
                "Replace it with a good copy of the ROM set: a download or a copy that was cut "
                "short, or a file that was renamed from another kind, cannot be opened."};
    }
    if (!context.setsFound.empty()) {
        // `setsFound` is in search order, so with copies in two folders the report names the one
        // the emulator meets first.
        const std::string& set = context.setsFound.front();
        return {fileInFolder(set) +
                    " is incomplete or made for another version of the emulator: it lacks files "
                    "the game needs, or holds them with other contents.",
                std::move(said), searchPathFolders(context.romPath),
                "The emulator's lines above name the files it did not find or found wrong. "
                "Replace the set with one made for this version of the emulator (mame -version "
                "tells which); a game that depends on a parent set or a BIOS needs that set in "
                "one of these folders too."};
    }
    // With the machine galaga this reads "the complete ROM set galaga.zip"; without a machine name
    // there is no file name to give.
    const std::string set = context.machine.empty()
                                ? std::string("the game's ROM set")
                                : "the complete ROM set " + context.machine + ".zip";
    return {
        "The emulator could not start " + game + ": " + missingOrWrongPhrase() + '.',
        std::move(said),
        searchPathFolders(context.romPath),
        "Put " + set +
            " into one of these folders (on Debian: ~/mame/roms), or pick in Zendrix the folder "
            "that holds it. A set made for another version of the emulator may lack some of the "
            "files named above.",
    };
}

// The adapter refused a word after the ROM name and started nothing.
FailureReport refusedWord(const StartContext& context)
{
    // Where the word stood decides what is blamed. Not after a switch, it is part of the ROM name,
    // as "Kong" is in "Donkey Kong", so the name is at fault and the advice is to rename the file.
    // After a switch, the name is fine and only the word has to go.
    const std::string word = '"' + context.refusedWord + '"';
    if (!context.refusedWordFollowsASwitch && !context.machine.empty())
        return {
            '"' + context.machine + "\" cannot be a game's name.",
            {},
            {},
            "After the ROM name " + adapterName() +
                " takes only the switches that Zendrix writes, and " + word +
                " is none of them, so the emulator was not started. A front-end that splits "
                "the command line at spaces gives the words of a ROM file's name so. Rename the "
                "file after its game's short name, for instance galaga.zip for Galaga; on "
                "Debian, ROM sets go into ~/mame/roms.",
        };
    // Also reached without a machine name, whatever came before the word; the sentence then ends
    // without naming a game.
    return {
        word + " is none of Zendrix's switches, so the emulator was not started" +
            (context.machine.empty() ? std::string(".") : " on " + context.machine + '.'),
        {},
        {},
        "After the ROM name " + adapterName() + " takes only the switches that Zendrix writes (" +
            adapterName() + "(6) lists them). Leave " + word + " out.",
    };
}

FailureReport unknownSystem(std::span<const std::string> tail, const StartContext& context)
{
    // This has to come before the tail is searched: the adapter ends with the same status when it
    // refuses a word, but no emulator ran that could have written anything.
    if (!context.refusedWord.empty())
        return refusedWord(context);
    Lines lines = fromFirstLine(
        tail, [](const std::string& line) { return line.starts_with("Unknown system"); });
    std::string advice = "A ROM file must bear the game's short name, for instance galaga.zip for "
                         "Galaga.";
    // A name the adapter refused never reached the emulator, which so suggested none.
    if (handoff::readsAsOption(context.machine))
        advice += " No game's name begins with \"-\": the emulator would take it for one of its "
                  "options, so it was not started.";
    // `lines` is tested here because the report below takes its contents by move.
    advice += lines.empty() ? " Pick the file of a game the emulator knows, or rename yours after "
                              "its game"
                            : " Pick the file of a game the emulator knows, or rename yours after "
                              "one of the names above";
    // Continues the sentence that both texts above leave open, which is why neither of them ends
    // in a full stop.
    advice += "; on Debian, ROM sets go into ~/mame/roms.";
    return {
        capitalised(knowsNoGameSentence(context.machine)),
        std::move(lines),
        {},
        std::move(advice),
    };
}

FailureReport rejectedOption(std::span<const std::string> tail)
{
    // Takes the lines that begin with "Error" wherever they stand, instead of everything from the
    // first one on. If there are none, the whole tail is shown, so the emulator's words are not
    // lost.
    Lines errors;
    std::ranges::copy_if(tail, std::back_inserter(errors),
                         [](const std::string& line) { return line.starts_with("Error"); });
    return {
        "The emulator refused an option it was given.",
        errors.empty() ? withoutBlankEnds(tail) : errors,
        {},
        adapterName() +
            " gives it no option but -rompath and the present-day equivalents of "
            "Zendrix's switches that this build lists, so the option most likely comes from the "
            "emulator's own settings: correct it there (~/.mame/mame.ini).",
    };
}

// Serves the ends that have no report of their own. It is called for Exited and Killed only, so
// `code` is either a status or a signal number.
FailureReport otherEnd(const EmulatorOutcome& outcome, std::span<const std::string> tail)
{
    Lines lines = withoutBlankEnds(tail);
    // Chosen before `lines` is moved into a report; afterwards it could no longer tell whether the
    // emulator had said anything.
    std::string advice = lines.empty()
                             ? "The emulator wrote nothing on its standard error about it."
                             : "The emulator's own lines above say what went wrong.";
    // Signal 11 on Linux reads "killed by signal 11 (Segmentation fault)."; without a name the
    // brackets are left out too.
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

std::vector<std::string> setCandidates(const StartContext& context)
{
    std::vector<std::string> candidates;
    if (context.machine.empty())
        return candidates;
    for (const std::string& folder : searchPathFolders(context.romPath)) {
        // A folder already ending in "/" gets no second one: "/roms" and "/roms/" both give
        // "/roms/galaga.zip", "/roms/galaga.7z" and "/roms/galaga". The folders are used as they
        // stand, so variables in the search path must be expanded beforehand.
        const std::string base = folder + (folder.ends_with('/') ? "" : "/") + context.machine;
        candidates.insert(candidates.end(), {base + ".zip", base + ".7z", base});
    }
    return candidates;
}

EmulatorOutcome outcomeOf(const ChildEnd& end)
{
    EmulatorOutcome outcome;
    // `started` is tested first because `exited` and `code` say something only of a child that
    // ran. NotFound is not among the results: the end of a child tells nothing about the search
    // for the emulator.
    if (!end.started) {
        outcome.kind = EmulatorOutcome::Kind::CannotStart;
        outcome.problem = end.problem;
    } else if (end.exited) {
        outcome.kind = EmulatorOutcome::Kind::Exited;
        outcome.code = end.code;
    } else {
        outcome.kind = EmulatorOutcome::Kind::Killed;
        outcome.code = end.code;
        // strsignal() may reuse its buffer at the next call, so the text is copied into the
        // outcome at once.
        outcome.signalName = strsignal(end.code);
    }
    outcome.stopRequested = end.stopForwarded;
    return outcome;
}

namespace {

// Expects names and lines that are already fit to show, and leaves the title at its default for
// reportFailure() to replace.
std::optional<FailureReport> untitledReport(const EmulatorOutcome& outcome,
                                            std::span<const std::string> standardErrorTail,
                                            const StartContext& context)
{
    using enum EmulatorOutcome::Kind;
    switch (outcome.kind) {
    case NotFound:
        // `problem` is set into the middle of a sentence here and below, so it has to be a phrase
        // without a full stop of its own.
        return FailureReport{"The emulator cannot be found: " + outcome.problem + '.',
                             {},
                             {},
                             "Install it (on Debian: sudo apt-get install mame), or set " +
                                 std::string(handoff::mame.emulatorVariable) +
                                 " to the emulator's path."};
    case CannotStart:
        return FailureReport{
            "The emulator " + context.emulator + " cannot be started: " + outcome.problem + '.',
            {},
            {},
            "Check that it is a program for this system that you may run, or "
            "set " +
                std::string(handoff::mame.emulatorVariable) + " to another emulator's path."};
    case Exited:
        // The stop request is looked at before the status is interpreted, because an emulator that
        // is told to stop may well end with a status other than 0.
        if (outcome.code == 0 || outcome.stopRequested)
            return std::nullopt;
        // What an emulator of the legacy switches means by a status is not known here.
        if (!context.todaysEmulator)
            return otherEnd(outcome, standardErrorTail);
        // A status is given its present-day meaning only below the check for a legacy emulator, so
        // these comparisons must stay behind it.
        if (outcome.code == missingFilesStatus)
            return missingFiles(standardErrorTail, context);
        if (outcome.code == unknownSystemStatus)
            return unknownSystem(standardErrorTail, context);
        if (outcome.code == invalidConfigStatus)
            return rejectedOption(standardErrorTail);
        return otherEnd(outcome, standardErrorTail);
    // The signal itself is checked besides `stopRequested`: Ctrl+C in a terminal reaches the whole
    // foreground process group, so the emulator can die of SIGINT without the adapter passing it
    // on. Other signals, such as SIGSEGV, are reported.
    case Killed:
        if (outcome.stopRequested || outcome.code == SIGINT || outcome.code == SIGTERM ||
            outcome.code == SIGHUP)
            return std::nullopt;
        return otherEnd(outcome, standardErrorTail);
    }
    // Each case above returns, so only a value outside the enumeration gets here. Without a
    // default label, compilers can warn when a new kind is not handled.
    return std::nullopt;
}

} // namespace

std::optional<FailureReport> reportFailure(const EmulatorOutcome& outcome,
                                           std::span<const std::string> standardErrorTail,
                                           const StartContext& context)
{
    // The report is read by a person, in a window or on a terminal: each name in it, and each
    // line of the emulator's that may repeat one, shows its control characters as symbols.
    StartContext shown = context;
    // Works through pointers so that the copies in `shown` are changed in place; a plain list of
    // strings would change only its own copies. The caller's context stays as it was.
    for (std::string* name : {&shown.emulator, &shown.machine, &shown.refusedWord})
        *name = handoff::shownName(*name);
    if (shown.romPath)
        shown.romPath = handoff::shownName(*shown.romPath);
    for (std::string& path : shown.setsFound)
        path = handoff::shownName(path);
    std::vector<std::string> lines;
    lines.reserve(standardErrorTail.size());
    for (const std::string& line : standardErrorTail)
        lines.push_back(handoff::shownName(line));
    // A copy again, of which only `problem` needs the treatment, as the one text in it that may
    // carry a path or a name.
    EmulatorOutcome shownOutcome = outcome;
    shownOutcome.problem = handoff::shownName(outcome.problem);
    std::optional<FailureReport> report = untitledReport(shownOutcome, lines, shown);
    // Without a failure there is no report to give a title to. With the machine galaga it becomes
    // "galaga did not start".
    if (report)
        report->title =
            (shown.machine.empty() ? std::string("The game") : shown.machine) + " did not start";
    return report;
}

std::string reportText(const FailureReport& report)
{
    std::string text = report.summary + '\n';
    // An empty part leaves out its heading and the blank line before it as well, so a report
    // without emulator lines or folders goes from the summary straight to the advice.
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
    // The advice is written without a check for emptiness and, unlike the two lists, follows its
    // heading on the same line.
    text += '\n';
    text += adviceHeading;
    text += ' ' + report.advice + '\n';
    return text;
}

} // namespace zendrix::adapter
