// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/system/emulator_lookup.h"

#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace zendrix::adapter {

namespace {

// Follows links, so a link to a program counts as that program. The check for a regular file is
// needed beside access(), which also grants X_OK on a folder that may be entered. A file that is
// missing or cannot be examined gives false, not an exception.
bool isExecutableFile(const std::filesystem::path& candidate)
{
    std::error_code error;
    return std::filesystem::is_regular_file(candidate, error) &&
           access(candidate.c_str(), X_OK) == 0;
}

bool isSameFile(const std::filesystem::path& candidate, const std::filesystem::path& self)
{
    std::error_code error;
    // Compares the files themselves, not their spelling, so a link to this program is recognised.
    // With an empty `self`, or when the comparison fails, the answer is false and the candidate
    // stays eligible.
    return !self.empty() && std::filesystem::equivalent(candidate, self, error);
}

bool isUsableEmulator(const std::filesystem::path& candidate, const std::filesystem::path& self)
{
    return isExecutableFile(candidate) && !isSameFile(candidate, self);
}

// "a::b:" holds the entries "a", "", "b" and "".
std::vector<std::string_view> pathEntries(std::string_view searchPath)
{
    std::vector<std::string_view> entries;
    // Without this, the loop would return one empty entry, which findEmulator() would search as
    // the current folder.
    if (searchPath.empty())
        return entries;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = searchPath.find(':', start);
        // The entries are views into the caller's string, which must outlive them. At the last
        // entry `colon` is npos and substr() cuts the oversized count to what is left; after a
        // final colon, `start` equals the length and the entry is empty: for "a::b:" the starts
        // are 0, 2, 3 and 5.
        entries.push_back(searchPath.substr(start, colon - start));
        if (colon == std::string_view::npos)
            return entries;
        start = colon + 1;
    }
}

} // namespace

// An override settles the answer, good or bad: PATH and the fallback are tried only without one.
// `search.family` must not be null.
EmulatorLookup findEmulator(const EmulatorSearch& search)
{
    const handoff::EmulatorFamily& family = *search.family;
    if (search.overridePath) {
        const std::filesystem::path chosen = *search.overridePath;
        const std::string variable = family.emulatorVariable;
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(chosen, error);
        // " is set to ": a word the compiler copies in pieces may read as a misspelling to the
        // package's checks (lintian's spelling-error-in-binary), as " names " did.
        if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
            return {{}, variable + " is set to " + chosen.string() + ", which does not exist"};
        // Starting ourselves again would only loop.
        if (isSameFile(chosen, search.self))
            return {{}, variable + " names this adapter itself, not the emulator"};
        // Reached when the status failed for a reason other than absence, such as a folder on the
        // way that may not be entered.
        if (error)
            return {chosen.string(), error.message(), true};
        // Asked before isExecutableFile(), which refuses a folder too but would have it reported
        // as a permission problem.
        if (std::filesystem::is_directory(status))
            return {chosen.string(), std::make_error_code(std::errc::is_a_directory).message(),
                    true};
        // The system refuses to run anything but a regular file, as it refuses a file without
        // the right to run.
        if (!isExecutableFile(chosen))
            return {chosen.string(), std::make_error_code(std::errc::permission_denied).message(),
                    true};
        return {chosen.string(), {}};
    }

    for (const std::string_view folder : pathEntries(search.searchPath)) {
        // An empty entry becomes "./mame" for the name "mame", not the bare name.
        const std::filesystem::path candidate =
            std::filesystem::path(folder.empty() ? std::string_view(".") : folder) /
            family.searchedName;
        // A candidate that is this program is passed over and the search goes on to later folders.
        if (isUsableEmulator(candidate, search.self))
            return {candidate.string(), {}};
    }

    if (isUsableEmulator(search.fallback, search.self))
        return {search.fallback.string(), {}};
    return {{},
            "there is no " + std::string(family.searchedName) + " on PATH apart from " +
                std::string(family.adapterName) + " itself, and no " + search.fallback.string()};
}

} // namespace zendrix::adapter
