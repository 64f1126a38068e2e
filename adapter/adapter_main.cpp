#include "adapter/adapter_main.h"

#include "adapter/child_process.h"
#include "adapter/emulator_lookup.h"
#include "adapter/switch_translation.h"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace zendrix::adapter {

namespace {

constexpr std::string_view programName = "zendrix-mame";
constexpr std::string_view printFlag = "--print";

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
    if (search.overridePath && search.overridePath->empty())
        search.overridePath.reset();
    search.searchPath = environmentValue("PATH").value_or(std::string());
    std::error_code error;
    search.self = std::filesystem::read_symlink("/proc/self/exe", error);
    search.fallback = settings.fallbackEmulator;
    return search;
}

OptionNames readKnownOptions(const std::string& emulator, const AdapterSettings& settings)
{
    const std::vector<std::string> usageCommand{emulator, "-showusage"};
    const std::optional<std::string> usage =
        captureStandardOutput(emulator, usageCommand, settings.usageTimeLimit);
    OptionNames known = usage ? parseUsageOptions(*usage) : OptionNames{};
    if (known.empty())
        std::cerr << programName << ": could not read the options of " << emulator
                  << " from its -showusage; switches that need an option are left out\n";
    return known;
}

} // namespace

int runAdapter(std::span<char*> arguments, const AdapterSettings& settings)
{
    std::vector<std::string> legacyArguments(arguments.begin() + (arguments.empty() ? 0 : 1),
                                             arguments.end());
    const bool printOnly = !legacyArguments.empty() && legacyArguments.front() == printFlag;
    if (printOnly)
        legacyArguments.erase(legacyArguments.begin());

    const EmulatorLookup lookup = findEmulator(searchFromEnvironment(settings));
    if (lookup.emulatorPath.empty()) {
        std::cerr << programName << ": " << lookup.problem << '\n';
        return emulatorNotFoundStatus;
    }

    std::vector<std::string> command{lookup.emulatorPath};
    std::vector<std::string> translated =
        translateArguments(legacyArguments, readKnownOptions(lookup.emulatorPath, settings));
    command.insert(command.end(), translated.begin(), translated.end());

    if (printOnly) {
        for (const std::string& word : command)
            std::cout << word << '\n';
        std::cout.flush();
        return std::cout ? EXIT_SUCCESS : EXIT_FAILURE;
    }

    const std::string reason = replaceProcess(lookup.emulatorPath, command);
    std::cerr << programName << ": cannot start " << lookup.emulatorPath << ": " << reason << '\n';
    return cannotStartStatus;
}

} // namespace zendrix::adapter
