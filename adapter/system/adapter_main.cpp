// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/system/adapter_main.h"

#include "adapter/core/emulator_command.h"
#include "adapter/core/line_tail.h"
#include "adapter/system/audit_answer.h"
#include "adapter/system/child_process.h"
#include "adapter/system/emulator_lookup.h"
#include "adapter/system/pad_reading.h"
#include "adapter/system/titles_answer.h"
#include "handoff/mame_handoff.h"

#include <algorithm>
#include <cstdlib>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace zendrix::adapter {

namespace {

// Runs the adapter from its command line to its exit status. runAdapter() sorts the arguments into
// a Request and answers help, version and refused arguments before it looks for an emulator; other
// requests need one to be found first. Titles and audits are then handed to their own functions. A
// game goes through prepareStart(), which asks the emulator for its settings and builds the
// command, then through runChild(), and how the child ended decides both the failure report and
// the status returned. Answers go to standard output, notices and failures to standard error, and
// a window opens only for a game that was to be run.
constexpr const handoff::EmulatorFamily& family = handoff::mame;
constexpr std::string_view programName = family.adapterName;

// The switches taken after the ROM name, from the hand-off contract's list: a word that takes a
// value once, with its values, as in "-sr 8000|11025|22050|44100"; lines indented and wrapped.
std::string switchList()
{
    // Each item is a switch as the help shows it. Entries "-sr 8000" and "-sr 11025" in a row
    // become the one item "-sr 8000|11025".
    std::vector<std::string> items;
    std::string_view lastWord;
    for (const std::string_view switchText : handoff::legacy::all) {
        const std::size_t space = switchText.find(' ');
        if (space == std::string_view::npos) {
            items.emplace_back(switchText);
            // A switch without a value ends the run of values, so the same word coming after it
            // starts an item of its own.
            lastWord = {};
            continue;
        }
        const std::string_view word = switchText.substr(0, space);
        const std::string_view value = switchText.substr(space + 1);
        // Only the entry directly before is compared, so the values of one switch must stand
        // together in the contract's list to be joined.
        if (word == lastWord)
            items.back() += '|' + std::string(value);
        else
            items.push_back(std::string(switchText));
        lastWord = word;
    }
    constexpr std::size_t width = 90;
    std::string text;
    std::string line = "  ";
    for (const std::string& item : items) {
        // A size of 2 means the line holds nothing but its indent. The 1 is the space before the
        // item: a line of 80 characters takes an item of 9, which makes 90, but wraps before one
        // of 10. An item too long for any line gets a line to itself, since an empty line is never
        // wrapped.
        if (line.size() > 2 && line.size() + 1 + item.size() > width) {
            text += line + '\n';
            line = "  ";
        }
        line += (line.size() > 2 ? " " : "") + item;
    }
    // The last line is still open when the loop ends, so it is added here.
    return text + line + '\n';
}

std::string usageText(const std::filesystem::path& fallbackEmulator)
{
    const std::string name(programName);
    const std::string titles(handoff::titlesOption);
    const std::string audit(handoff::auditOption);
    // The variables' names, each padded to the column of its text.
    const auto variable = [](std::string_view name) {
        std::string padded = "  " + std::string(name);
        // Column 22 is where the continuation lines in the text below begin. A name of 10
        // characters makes 12 with its indent and is filled up to 22; one of 20 already reaches 22
        // and gets a single space, so name and text never touch.
        padded.resize(std::max<std::size_t>(padded.size() + 1, 22), ' ');
        return padded;
    };
    return "Usage: " + name + " ROMNAME [LEGACY-SWITCH...]\n" + "       " + name +
           " --print ROMNAME [LEGACY-SWITCH...]\n" + "       " + name + " " + titles + "\n" +
           "       " + name + " " + audit + "\n" + "       " + name +
           " --help | --version\n"
           "\n"
           "Starts today's MAME on ROMNAME with the switches of its early DOS releases, which the\n"
           "Zendrix front-end gives, turned into their present-day equivalents, and waits for it.\n"
           "An emulator whose -showconfig lists no present-day options gets them unchanged.\n"
           "When the game does not start, a window says why.\n"
           "\n"
           "ROMNAME is one argument, spaces and all. A ROMNAME that begins with \"-\" is no\n"
           "game's name, and after it only these switches are taken, a value as its own\n"
           "argument; anything else starts nothing and ends with status 5, as for an unknown "
           "game:\n" +
           switchList() +
           "\n"
           "  --print    print the emulator's path and its arguments, one a line, instead\n"
           "  " +
           titles +
           "   print the machines the emulator knows, one a line: the short name,\n"
           "             a tab and the title (from the emulator's -listfull), after a line\n"
           "             of a tab, \"snapshots\", a tab and its snapshot folder, if known\n"
           "  " +
           audit +
           "    read machine names on standard input, one a line, an empty line\n"
           "             ending each batch, and print for each the name, a tab and whether\n"
           "             its ROM set will play (from the emulator's -verifyroms): Ready,\n"
           "             Incomplete, Unreadable, Unknown or Not checked; the end of the\n"
           "             input stops it\n"
           "  --help     print this text\n"
           "  --version  print the version\n"
           "\n"
           "Environment:\n" +
           variable(family.emulatorVariable) + "the emulator to start (else the first " +
           std::string(family.searchedName) +
           " on PATH, then\n"
           "                      " +
           fallbackEmulator.string() + ")\n" + variable(handoff::romFolderVariable) +
           "a folder searched for ROM sets before the emulator's rompath,\n"
           "                      for a game and for " +
           audit + "\n" + variable(handoff::romFileVariable) +
           "the picked ROM file's name, which gives the machine name\n"
           "\n"
           "Exit status: the emulator's, 128 + N when signal N killed it, 126 when it cannot be\n"
           "started, 127 when it cannot be found, 5 when the arguments are refused.\n"
           "See " +
           name + "(6).\n";
}

// Keeps an unset variable apart from one set to nothing. Callers that see no difference between
// the two fold them together themselves.
std::optional<std::string> environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

// What was asked of the adapter.
struct Request
{
    enum class Kind
    {
        Help,
        Version,
        // Print the machines the emulator knows and their titles.
        Titles,
        // Tell for each machine name on standard input whether its set will play.
        Audit,
        // Print the command instead of starting it.
        Print,
        Run,
    };
    // Whatever readArguments() does not recognise stays a game to run, an empty command line
    // included.
    Kind kind = Kind::Run;
    std::vector<std::string> legacyArguments;
};

Request readArguments(std::span<char*> arguments)
{
    Request request;
    // The program's own name is left out. The check for an empty span matters because a process
    // can be started with no arguments at all, not even its name.
    request.legacyArguments.assign(arguments.begin() + (arguments.empty() ? 0 : 1),
                                   arguments.end());
    const std::vector<std::string>& given = request.legacyArguments;
    // These options count only when they stand alone: "--help" followed by another word is taken
    // as a game's arguments, with "--help" in the place of the ROM name.
    if (given.size() == 1 && given.front() == "--help")
        request.kind = Request::Kind::Help;
    else if (given.size() == 1 && given.front() == "--version")
        request.kind = Request::Kind::Version;
    else if (given.size() == 1 && given.front() == handoff::titlesOption)
        request.kind = Request::Kind::Titles;
    else if (given.size() == 1 && given.front() == handoff::auditOption)
        request.kind = Request::Kind::Audit;
    else if (!given.empty() && given.front() == "--print") {
        request.kind = Request::Kind::Print;
        // With "--print" gone, the rest reads exactly as it would for a run, so both kinds go
        // through the same refusal and the same prepareStart(). `given` refers to this vector and
        // sees the change.
        request.legacyArguments.erase(request.legacyArguments.begin());
    }
    return request;
}

EmulatorSearch searchFromEnvironment(const AdapterSettings& settings)
{
    EmulatorSearch search;
    search.family = &family;
    search.overridePath = environmentValue(family.emulatorVariable);
    // An override set to nothing counts as unset, so it does not stand in the way of PATH and the
    // fallback.
    if (search.overridePath && search.overridePath->empty())
        search.overridePath.reset();
    search.searchPath = environmentValue("PATH").value_or(std::string());
    std::error_code error;
    // The error code keeps a failed read from throwing; the path is then empty.
    search.self = std::filesystem::read_symlink("/proc/self/exe", error);
    search.fallback = settings.fallbackEmulator;
    return search;
}

RomPick romPickFromEnvironment()
{
    RomPick pick;
    pick.folder = environmentValue(handoff::romFolderVariable).value_or(std::string());
    pick.fileName = environmentValue(handoff::romFileVariable).value_or(std::string());
    // The file system is asked only when both parts are known. A path that cannot be examined
    // counts as no folder, without an exception.
    if (!pick.folder.empty() && !pick.fileName.empty()) {
        std::error_code error;
        pick.fileIsFolder = std::filesystem::is_directory(
            std::filesystem::path(pick.folder) / pick.fileName, error);
    }
    return pick;
}

// One probe: the settings list the options the build knows and the configured rompath.
ConfigProbe probeEmulator(const std::string& emulator, const AdapterSettings& settings)
{
    // The first word is the program's own name by convention, as in any argument list, so the
    // emulator's path appears here and again as the program to start.
    const std::vector<std::string> configCommand{emulator, "-showconfig"};
    ConfigProbe probe = readConfigAnswer(
        emulator, captureStandardOutput(emulator, configCommand, settings.configTimeLimit),
        [](const std::string& name) { return environmentValue(name.c_str()); });
    // Notices go to standard error because standard output carries the answer to "--print" and the
    // titles, which other programs may read line by line.
    if (!probe.notice.empty())
        std::cerr << programName << ": " << probe.notice << '\n';
    return probe;
}

// Where the emulator, run in this process's current folder as a game is, saves its snapshots;
// nothing when its settings do not say.
std::optional<std::string> snapshotFolder(const std::string& emulator,
                                          const AdapterSettings& settings)
{
    const ConfigProbe probe = probeEmulator(emulator, settings);
    if (!probe.config)
        return std::nullopt;
    std::error_code error;
    const std::filesystem::path working = std::filesystem::current_path(error);
    // When the current folder cannot be told, an empty one is passed on instead of giving up.
    return snapshotFolderPath(probe.config->snapshotFolder,
                              error ? std::string() : working.string());
}

// The emulator's arguments and what the report needs to know of them.
struct PreparedStart
{
    // The emulator's path comes first, then its arguments. runChild() gets the whole list, and
    // "--print" prints it as it stands.
    std::vector<std::string> command;
    ChildConsole console = ChildConsole::None;
    // Whether the emulator takes controller defaults (takesControllerDefaults()).
    bool takesControllerDefaults = false;
    StartContext context;
};

// `legacyArguments` are ones that refuseArguments() accepted.
PreparedStart prepareStart(const std::string& emulator,
                           const std::vector<std::string>& legacyArguments,
                           const AdapterSettings& settings)
{
    const ConfigProbe probe = probeEmulator(emulator, settings);
    PreparedStart start;
    start.command.push_back(emulator);
    start.context.emulator = emulator;
    // An emulator of the old kind gets the words untouched: no translation, no picked ROM folder,
    // no console and no controller defaults. The ROM name is split off only for the report.
    if (probe.legacy) {
        start.command.insert(start.command.end(), legacyArguments.begin(), legacyArguments.end());
        start.context.machine = splitLegacyArguments(legacyArguments).romName;
        start.context.todaysEmulator = false;
        return start;
    }
    const EmulatorCommand emulatorCommand =
        buildEmulatorCommand(legacyArguments, probe.config, romPickFromEnvironment());
    if (!emulatorCommand.notice.empty())
        std::cerr << programName << ": " << emulatorCommand.notice << '\n';
    start.command.insert(start.command.end(), emulatorCommand.arguments.begin(),
                         emulatorCommand.arguments.end());
    start.console = emulatorCommand.console ? ChildConsole::ExitLine : ChildConsole::None;
    // Without a settings list nothing shows that the emulator would take them, so the answer is
    // no.
    start.takesControllerDefaults = probe.config && takesControllerDefaults(*probe.config);
    start.context.machine = emulatorCommand.machine;
    start.context.romPath = emulatorCommand.romPath;
    return start;
}

// Where the set lies now, so that the report tells a set that is there from one that is not.
std::vector<std::string> setsFound(const StartContext& context)
{
    // Keeps the order of setCandidates(). A candidate that cannot be examined is left out, as one
    // that is missing.
    std::vector<std::string> found;
    for (const std::string& candidate : setCandidates(context)) {
        std::error_code error;
        if (std::filesystem::exists(candidate, error))
            found.push_back(candidate);
    }
    return found;
}

void report(const std::optional<FailureReport>& failure, const ShowFailure& showWindow)
{
    // No report means there is nothing to tell the user, so neither text nor window appears.
    if (!failure)
        return;
    std::cerr << programName << ": " << reportText(*failure);
    // The text is out before the window opens, since the call that shows the window may not return
    // until the user closes it.
    std::cerr.flush();
    showWindow(*failure);
}

int print(std::string_view text)
{
    std::cout << text;
    std::cout.flush();
    // Tested after the flush, because a write that fails, on a full disk for instance, may not
    // show until then.
    return std::cout ? EXIT_SUCCESS : EXIT_FAILURE;
}

int statusOf(const ChildEnd& end)
{
    if (!end.started)
        return cannotStartStatus;
    // For a killed child the code is the signal's number: with the 128 of the help text, signal 9
    // gives 137.
    return end.exited ? end.code : killedStatusBase + end.code;
}

} // namespace

int runAdapter(std::span<char*> arguments, const AdapterSettings& settings,
               const ShowFailure& showWindow)
{
    const Request request = readArguments(arguments);
    if (request.kind == Request::Kind::Help)
        return print(usageText(settings.fallbackEmulator));
    if (request.kind == Request::Kind::Version)
        return print(std::string(programName) + ' ' + settings.version + '\n');

    // A game's arguments that no emulator may be given start nothing, whichever emulator there
    // is.
    if (request.kind == Request::Kind::Run || request.kind == Request::Kind::Print) {
        if (const std::optional<ArgumentRefusal> refused =
                refuseArguments(request.legacyArguments, romPickFromEnvironment())) {
            // The refusal is put as if an emulator had ended with the status for an unknown game,
            // so reportFailure() words it along with the other failures. The context adds the
            // refused word and whether it followed a switch.
            EmulatorOutcome unknown;
            unknown.code = unknownSystemStatus;
            StartContext context;
            context.machine = refused->romName;
            context.refusedWord = refused->word;
            context.refusedWordFollowsASwitch = refused->followsASwitch;
            const std::optional<FailureReport> failure = reportFailure(unknown, {}, context);
            // A printed command is asked for at a terminal or by a script, so its refusal is only
            // written, without a window.
            if (request.kind == Request::Kind::Print)
                std::cerr << programName << ": " << reportText(*failure);
            else
                report(failure, showWindow);
            return unknownSystemStatus;
        }
    }

    const EmulatorLookup lookup = findEmulator(searchFromEnvironment(settings));
    // An empty path means that no emulator was found. This has to be settled before `cannotStart`,
    // which speaks of one that was found and whose path can be named.
    if (lookup.emulatorPath.empty()) {
        EmulatorOutcome notFound;
        notFound.kind = EmulatorOutcome::Kind::NotFound;
        notFound.problem = lookup.problem;
        if (request.kind != Request::Kind::Run)
            std::cerr << programName
                      << ": cannot find the emulator: " << handoff::shownName(lookup.problem)
                      << '\n';
        else
            report(reportFailure(notFound, {}, {}), showWindow);
        return emulatorNotFoundStatus;
    }
    if (lookup.cannotStart) {
        EmulatorOutcome cannotStart;
        cannotStart.kind = EmulatorOutcome::Kind::CannotStart;
        cannotStart.problem = lookup.problem;
        if (request.kind != Request::Kind::Run)
            std::cerr << programName << ": cannot start the emulator "
                      << handoff::shownName(lookup.emulatorPath) << ": "
                      << handoff::shownName(lookup.problem) << '\n';
        else
            report(reportFailure(cannotStart, {}, {lookup.emulatorPath, {}, {}}), showWindow);
        return cannotStartStatus;
    }
    if (request.kind == Request::Kind::Titles)
        return printMachineTitles(lookup.emulatorPath, [&lookup, &settings] {
            return snapshotFolder(lookup.emulatorPath, settings);
        });
    if (request.kind == Request::Kind::Audit) {
        AuditSettings audit;
        audit.emulator = lookup.emulatorPath;
        audit.romFolder = environmentValue(handoff::romFolderVariable).value_or(std::string());
        audit.configLimit = settings.configTimeLimit;
        audit.silenceLimit = settings.auditSilenceLimit;
        // The shorter of the two times wins, so an audit never gives a call longer to stop than
        // the settings allow.
        audit.stopGrace =
            std::min<std::chrono::milliseconds>(settings.stopGrace, auditCallStopGrace);
        return runAudit(audit);
    }

    // The pads are read while the emulator shows its settings, so that a start without a pad
    // waits no longer than one with none. A command printed names no file, which would be gone.
    std::future<std::vector<PadButtons>> pads;
    if (request.kind == Request::Kind::Run)
        pads = std::async(std::launch::async, settings.readPads);
    PreparedStart start = prepareStart(lookup.emulatorPath, request.legacyArguments, settings);
    std::optional<std::string> padText;
    // Valid only for a run. The result is collected even when the emulator takes no controller
    // defaults, so the reading has ended before the game starts.
    if (pads.valid()) {
        const std::vector<PadButtons> found = pads.get();
        if (start.takesControllerDefaults)
            padText = controllerDefaults(found);
    }
    // Kept to the end of the function, because the file must still be there while the emulator
    // runs. If none could be written, the game starts without it.
    const std::optional<ControllerDefaultsFile> padDefaults =
        padText ? ControllerDefaultsFile::write(*padText) : std::nullopt;
    if (padDefaults) {
        const std::vector<std::string> words = padDefaults->arguments();
        start.command.insert(start.command.end(), words.begin(), words.end());
    }
    if (request.kind == Request::Kind::Print) {
        std::string lines;
        for (const std::string& word : start.command)
            lines += word + '\n';
        return print(lines);
    }

    // Whatever went to standard error so far must come before what the emulator writes there.
    std::cerr.flush();
    // runChild() fills this while the emulator runs; its lines then go into the failure report.
    LineTail errorTail;
    const ChildEnd end =
        runChild(lookup.emulatorPath, start.command, errorTail, settings.stopGrace, start.console);
    // Looked up after the emulator has ended and before the report is made, which reads it from
    // the context.
    start.context.setsFound = setsFound(start.context);
    report(reportFailure(outcomeOf(end), errorTail.lines(), start.context), showWindow);
    // The status comes from the child alone, whether or not a report was shown.
    return statusOf(end);
}

} // namespace zendrix::adapter
