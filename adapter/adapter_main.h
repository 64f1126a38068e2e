#pragma once

#include <chrono>
#include <filesystem>
#include <span>

namespace zendrix::adapter {

struct AdapterSettings
{
    // Where the emulator is looked for when no folder of PATH holds one.
    std::filesystem::path fallbackEmulator;
    // How long the emulator may take to list its options.
    std::chrono::milliseconds usageTimeLimit;
};

// Exit statuses of the adapter itself; once the emulator runs, its status is the one seen.
inline constexpr int cannotStartStatus = 126;
inline constexpr int emulatorNotFoundStatus = 127;

// The whole program: `arguments` is main()'s argv. Translates the legacy switches and replaces
// this process with the emulator, or with "--print" as the first argument writes the emulator's
// path and the translated arguments to standard output, one a line. Returns only when the
// emulator is not started.
int runAdapter(std::span<char*> arguments, const AdapterSettings& settings);

} // namespace zendrix::adapter
