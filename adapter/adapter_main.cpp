// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/adapter_main.h"

#include "adapter/child_process.h"
#include "adapter/emulator_command.h"
#include "adapter/emulator_lookup.h"
#include "adapter/line_tail.h"
#include "adapter/title_request.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace zendrix::adapter {

namespace {

// Turns a command line of old DOS switches into a run of the present emulator and the result of
// that run into an exit status. runAdapter() answers the informational flags first, then finds the
// emulator, probes its settings with readConfig(), builds the new command line, and prints it or
// runs it as a child. The steps depend on each other: the probe needs the path that the lookup
// found, and the command needs what the probe learned. Failures go through tell(), except with
// --print, which reports on standard error and opens no window.
constexpr std::string_view programName = "zendrix-mame";
constexpr std::string_view printFlag = "--print";
constexpr std::string_view titlesFlag = "--titles";

constexpr std::string_view usageText =
    "Usage: zendrix-mame ROMNAME [LEGACY-SWITCH...]\n"
    "       zendrix-mame --print ROMNAME [LEGACY-SWITCH...]\n"
    "       zendrix-mame --titles\n"
    "       zendrix-mame --help | --version\n"
    "\n"
    "Starts today's MAME on ROMNAME with the switches of its early DOS releases, which the\n"
    "Zendrix front-end gives, turned into their present-day equivalents, and waits for it.\n"
    "When the game does not start, a window says why.\n"
    "\n"
    "  --print    print the emulator's path and its arguments, one a line, instead\n"
    "  --titles   print the machines the emulator knows, one a line: the short name,\n"
    "             a tab and the title (from the emulator's -listfull)\n"
    "  --help     print this text\n"
    "  --version  print the version\n"
    "\n"
    "Environment:\n"
    "  ZENDRIX_MAME        the emulator to start (else the first mame on PATH, then "
    "/usr/games/mame)\n"
    "  ZENDRIX_ROM_FOLDER  a folder searched for ROM sets before the emulator's rompath\n"
    "  ZENDRIX_ROM_FILE    the picked ROM file's name, which gives the machine name\n"
    "\n"
    "Exit status: the emulator's, 128 + N when signal N killed it, 126 when it cannot be\n"
    "started, 127 when it cannot be found. See zendrix-mame(6).\n";

// Keeps an unset variable (nullopt) apart from one set to nothing (an empty string). The value is
// copied because getenv() returns storage that a later change of the environment may overwrite.
std::optional<std::string> environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

EmulatorSearch searchFromEnvironment(const AdapterSettings& settings)
{
    EmulatorSearch search;
    search.overridePath = environmentValue("ZENDRIX_MAME");
    // An empty ZENDRIX_MAME counts as unset, so the lookup goes on to PATH and the fallback
    // instead of taking an empty path for the user's choice.
    if (search.overridePath && search.overridePath->empty())
        search.overridePath.reset();
    search.searchPath = environmentValue("PATH").value_or(std::string());
    // With an error_code, read_symlink() does not throw: where /proc cannot be read, `self` stays
    // an empty path and the lookup still runs.
    std::error_code error;
    search.self = std::filesystem::read_symlink("/proc/self/exe", error);
    search.fallback = settings.fallbackEmulator;
    return search;
}

RomPick romPickFromEnvironment()
{
    RomPick pick;
    pick.folder = environmentValue("ZENDRIX_ROM_FOLDER").value_or(std::string());
    pick.fileName = environmentValue("ZENDRIX_ROM_FILE").value_or(std::string());
    // Both parts are needed: without the folder the name would be tested against the current
    // folder. A path that does not exist or cannot be examined leaves fileIsFolder false, as the
    // error is only swallowed here.
    if (!pick.folder.empty() && !pick.fileName.empty()) {
        std::error_code error;
        pick.fileIsFolder = std::filesystem::is_directory(
            std::filesystem::path(pick.folder) / pick.fileName, error);
    }
    return pick;
}

// One probe: the settings list the options the build knows and the configured rompath.
std::optional<EmulatorConfig> readConfig(const std::string& emulator,
                                         const AdapterSettings& settings)
{
    const std::vector<std::string> configCommand{emulator, "-showconfig"};
    const std::optional<std::string> text =
        captureStandardOutput(emulator, configCommand, settings.configTimeLimit);
    std::optional<EmulatorConfig> config;
    // No text means that the probe did not start, wrote too much or outlasted configTimeLimit;
    // captureStandardOutput() does not tell these apart.
    if (text)
        config = parseShowConfig(*text);
    // A listing without a single option is treated like a failed probe, since no switch could be
    // matched against it.
    if (config && !config->options.empty()) {
        // The configured rompath may name environment variables, which are expanded here so that
        // later steps work with real folders. An unset variable reaches expandSearchPath() as
        // nullopt, not as an empty value.
        if (config->romPath)
            config->romPath = expandSearchPath(*config->romPath, [](const std::string& name) {
                return environmentValue(name.c_str());
            });
        return config;
    }
    std::cerr << programName << ": could not read the settings of " << emulator
              << " from its -showconfig; switches that need an option are left out\n";
    return std::nullopt;
}

// Writes the reason to standard error before calling showWindow, so that it is on record whatever
// becomes of the window. An empty report means there is nothing to tell, which lets callers pass
// on reportFailure()'s result unchecked.
void tell(const std::optional<FailureReport>& report, const ShowFailure& showWindow)
{
    if (!report)
        return;
    std::cerr << programName << ": " << reportText(*report);
    std::cerr.flush();
    showWindow(*report);
}

} // namespace

// --help, --version and --titles count only as the sole argument, and --print only as the first;
// anywhere else they are handled like the other legacy arguments. Each path returns the status
// meant for the process's exit.
int runAdapter(std::span<char*> arguments, const AdapterSettings& settings,
               const ShowFailure& showWindow)
{
    // Skips argv[0], but a program can be started with an empty argv, and stepping past its end
    // would be undefined.
    std::vector<std::string> legacyArguments(arguments.begin() + (arguments.empty() ? 0 : 1),
                                             arguments.end());
    if (legacyArguments.size() == 1 &&
        (legacyArguments.front() == "--help" || legacyArguments.front() == "--version")) {
        if (legacyArguments.front() == "--help")
            std::cout << usageText;
        else
            std::cout << programName << ' ' << settings.version << '\n';
        std::cout.flush();
        // The flush comes first so that a write error, such as a full disk, shows in the stream's
        // state and gives a failure status.
        return std::cout ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    if (legacyArguments.size() == 1 && legacyArguments.front() == titlesFlag) {
        const EmulatorLookup lookup = findEmulator(searchFromEnvironment(settings));
        if (lookup.emulatorPath.empty()) {
            std::cerr << programName << ": cannot find the emulator: " << lookup.problem << '\n';
            return emulatorNotFoundStatus;
        }
        return printMachineTitles(lookup.emulatorPath);
    }
    // The flag is taken off so that the ROM name is again the first word, as it is without
    // --print.
    const bool printOnly = !legacyArguments.empty() && legacyArguments.front() == printFlag;
    if (printOnly)
        legacyArguments.erase(legacyArguments.begin());

    const EmulatorLookup lookup = findEmulator(searchFromEnvironment(settings));
    // An empty path means that nothing was found (status 127). This test must precede the one for
    // cannotStart, whose report names the path that was found (status 126).
    if (lookup.emulatorPath.empty()) {
        EmulatorOutcome notFound;
        notFound.kind = EmulatorOutcome::Kind::NotFound;
        notFound.problem = lookup.problem;
        if (printOnly)
            std::cerr << programName << ": cannot find the emulator: " << lookup.problem << '\n';
        else
            tell(reportFailure(notFound, {}, {}), showWindow);
        return emulatorNotFoundStatus;
    }
    if (lookup.cannotStart) {
        EmulatorOutcome cannotStart;
        cannotStart.kind = EmulatorOutcome::Kind::CannotStart;
        cannotStart.problem = lookup.problem;
        if (printOnly)
            std::cerr << programName << ": cannot start the emulator " << lookup.emulatorPath
                      << ": " << lookup.problem << '\n';
        else
            tell(reportFailure(cannotStart, {}, {lookup.emulatorPath, {}, {}}), showWindow);
        return cannotStartStatus;
    }

    // The probe runs the emulator once with -showconfig, with --print as well, so that the printed
    // command is the one that would be run. When it fails, the command is built without settings
    // rather than given up.
    const EmulatorCommand emulatorCommand = buildEmulatorCommand(
        legacyArguments, readConfig(lookup.emulatorPath, settings), romPickFromEnvironment());
    if (!emulatorCommand.notice.empty())
        std::cerr << programName << ": " << emulatorCommand.notice << '\n';
    // A machine name that reads as an option must not reach the emulator's command line, so the
    // run ends here with the status for an unknown system, without starting the emulator for the
    // game.
    if (emulatorCommand.machineReadsAsOption) {
        EmulatorOutcome unknown;
        unknown.code = unknownSystemStatus;
        const std::optional<FailureReport> report = reportFailure(
            unknown, {}, {lookup.emulatorPath, emulatorCommand.machine, emulatorCommand.romPath});
        if (printOnly)
            std::cerr << programName << ": " << reportText(*report);
        else
            tell(report, showWindow);
        return unknownSystemStatus;
    }
    // The path comes first because runChild() passes the list on as the whole argv and adds no
    // argv[0] of its own.
    std::vector<std::string> command{lookup.emulatorPath};
    command.insert(command.end(), emulatorCommand.arguments.begin(),
                   emulatorCommand.arguments.end());

    if (printOnly) {
        for (const std::string& word : command)
            std::cout << word << '\n';
        std::cout.flush();
        return std::cout ? EXIT_SUCCESS : EXIT_FAILURE;
    }

    // Whatever went to standard error so far must come before what the emulator writes there.
    std::cerr.flush();
    // Outlives the child: runChild() fills it with the last lines of the emulator's standard
    // error, which the failure report below quotes from.
    LineTail errorTail;
    const ChildEnd end = runChild(lookup.emulatorPath, command, errorTail);
    EmulatorOutcome outcome;
    // `code` has two meanings: an exit status when `exited` is set, a signal number otherwise.
    // `started` has to be tested first, because a child that never ran also has `exited` false and
    // would pass for a killed one.
    if (!end.started) {
        outcome.kind = EmulatorOutcome::Kind::CannotStart;
        outcome.problem = end.problem;
    } else if (end.exited) {
        outcome.kind = EmulatorOutcome::Kind::Exited;
        outcome.code = end.code;
    } else {
        outcome.kind = EmulatorOutcome::Kind::Killed;
        outcome.code = end.code;
        outcome.signalName = strsignal(end.code);
    }
    outcome.stopRequested = end.stopForwarded;
    const std::vector<std::string> tail = errorTail.lines();
    // Called after a normal exit too; reportFailure() decides from the outcome whether there is
    // anything to report.
    tell(reportFailure(outcome, tail,
                       {lookup.emulatorPath, emulatorCommand.machine, emulatorCommand.romPath}),
         showWindow);
    if (!end.started)
        return cannotStartStatus;
    // A killed child gives the base plus the signal's number, so SIGKILL (9) becomes 128 + 9 =
    // 137.
    return end.exited ? end.code : killedStatusBase + end.code;
}

} // namespace zendrix::adapter
