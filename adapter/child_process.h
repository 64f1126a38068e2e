#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>

namespace zendrix::adapter {

// Runs `program` with `arguments` (argv[0] is the program's path) and returns what it wrote to
// standard output once it has ended. Its standard input and error are /dev/null. Nothing when it
// could not be started or has not ended within `timeLimit`; it and whatever it started are
// killed then.
std::optional<std::string> captureStandardOutput(const std::string& program,
                                                 std::span<const std::string> arguments,
                                                 std::chrono::milliseconds timeLimit);

// Replaces this process with `program`, passing `argv` as its whole argument list, argv[0]
// included. No shell is involved. Returns only when that failed, with the reason.
std::string replaceProcess(const std::string& program, std::span<const std::string> argv);

} // namespace zendrix::adapter
