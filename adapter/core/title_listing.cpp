// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/core/title_listing.h"

#include "handoff/mame_handoff.h"

#include <algorithm>

namespace zendrix::adapter {

namespace {

bool isBlank(char character)
{
    return character == ' ' || character == '\t';
}

// "name   \"Title\"": the name and the title between the outer quotes; nothing for another line.
std::optional<std::pair<std::string_view, std::string_view>> machineLine(std::string_view line)
{
    // Goes first, as a '\r' left at the end would hide the closing quote.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const auto nameEnd = std::find_if(line.begin(), line.end(), isBlank);
    const std::string_view name(line.begin(), nameEnd);
    std::string_view rest(nameEnd, line.end());
    const auto titleStart = std::find_if_not(rest.begin(), rest.end(), isBlank);
    rest = std::string_view(titleStart, rest.end());
    while (!rest.empty() && isBlank(rest.back()))
        rest.remove_suffix(1);
    // A name as long as the line has no blank after it. The size test comes before front() and
    // back(), which need a character, and stops a lone '"' from serving as both quotes; '""'
    // passes as an empty title.
    if (name.empty() || name.size() == line.size() || rest.size() < 2 || rest.front() != '"' ||
        rest.back() != '"')
        return std::nullopt;
    // Both views point into the caller's text and are valid only as long as it is.
    return std::pair{name, rest.substr(1, rest.size() - 2)};
}

} // namespace

std::optional<std::string> titleListing(std::string_view listFull)
{
    std::string listing;
    bool listed = false;
    while (!listFull.empty()) {
        // A last line without '\n' makes find() return npos, which min() turns into the length of
        // what is left.
        const std::size_t lineEnd = std::min(listFull.find('\n'), listFull.size());
        const std::string_view line = listFull.substr(0, lineEnd);
        // Steps over the '\n' too, but not past the end: for a final "ab", lineEnd + 1 is 3 and is
        // held to 2.
        listFull.remove_prefix(std::min(lineEnd + 1, listFull.size()));
        const auto machine = machineLine(line);
        if (!machine)
            continue;
        listed = true;
        handoff::appendTitleLine(listing, machine->first, machine->second);
    }
    if (!listed)
        return std::nullopt;
    return listing;
}

} // namespace zendrix::adapter
