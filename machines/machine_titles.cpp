// SPDX-License-Identifier: GPL-3.0-or-later
#include "machines/machine_titles.h"

#include "handoff/mame_handoff.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace zendrix {

namespace {

// An entry's name ends at its tab, its title at its newline.
QByteArrayView fieldFrom(const char* start, const char* end, char terminator)
{
    // A null from memchr means the terminator is absent, so the field runs to `end`; the last line
    // of a listing without a final newline is read this way.
    const void* found = std::memchr(start, terminator, std::size_t(end - start));
    return QByteArrayView(start, found ? static_cast<const char*>(found) : end);
}

} // namespace

QByteArray machineOfRomFile(QByteArrayView fileName)
{
    const std::string machine =
        handoff::machineOfRomFile(std::string_view(fileName.data(), std::size_t(fileName.size())));
    if (!handoff::runsAGame(machine))
        return {};
    return QByteArray(machine.data(), qsizetype(machine.size()));
}

MachineTitles MachineTitles::fromListing(QByteArrayView listing)
{
    MachineTitles titles;
    // One byte more than the listing, for the newline added to a last line that came without one;
    // the appends below then fit without reallocating.
    titles.m_bytes.reserve(std::size_t(listing.size()) + 1);
    for (qsizetype at = 0; at < listing.size();) {
        const QByteArrayView line =
            fieldFrom(listing.data() + at, listing.data() + listing.size(), '\n');
        // Steps over the newline too; after an unterminated last line this goes one past the size,
        // which still ends the loop.
        at += line.size() + 1;
        const std::string_view text(line.data(), std::size_t(line.size()));
        if (const auto folder = handoff::parseSnapshotFolderLine(text)) {
            // Kept with the lines, so that listing() tells it again.
            titles.m_snapshotFolder =
                QFile::decodeName(QByteArray(folder->data(), qsizetype(folder->size())));
            // No start is recorded for this line, so titleOf() can't find it as a machine.
            titles.m_bytes.insert(titles.m_bytes.end(), line.begin(), line.end());
            titles.m_bytes.push_back('\n');
            continue;
        }
        if (!handoff::parseTitleLine(text))
            continue;
        // Taken before the line is appended, so it is the offset of the name's first byte: after
        // "pacman\tPac-Man\n" alone, the next start is 15. Offsets, unlike pointers, survive the
        // buffer being moved by shrink_to_fit().
        titles.m_starts.push_back(std::uint32_t(titles.m_bytes.size()));
        titles.m_bytes.insert(titles.m_bytes.end(), line.begin(), line.end());
        titles.m_bytes.push_back('\n');
    }
    titles.m_bytes.shrink_to_fit();
    titles.m_starts.shrink_to_fit();
    // Stable, so that the first of a name listed twice comes first and is the one found.
    std::stable_sort(titles.m_starts.begin(), titles.m_starts.end(),
                     [&titles](std::uint32_t left, std::uint32_t right) {
                         // Only the starts are reordered; the bytes stay as listed for listing().
                         // The order must match the comparison in titleOf(), whose binary search
                         // relies on it.
                         return titles.nameAt(left) < titles.nameAt(right);
                     });
    return titles;
}

QByteArrayView MachineTitles::nameAt(std::uint32_t start) const
{
    const char* const first = m_bytes.data() + start;
    return fieldFrom(first, m_bytes.data() + m_bytes.size(), '\t');
}

QString MachineTitles::titleOf(QByteArrayView name) const
{
    const auto found = std::lower_bound(
        m_starts.begin(), m_starts.end(), name,
        [this](std::uint32_t start, QByteArrayView key) { return nameAt(start) < key; });
    if (found == m_starts.end())
        return {};
    const QByteArrayView foundName = nameAt(*found);
    // The search gives the first name not less than the key, so "pac" may land on "pacman"; only
    // an equal name counts.
    if (foundName != name)
        return {};
    // One past the name skips its tab.
    const char* const titleStart = foundName.data() + foundName.size() + 1;
    return QString::fromUtf8(fieldFrom(titleStart, m_bytes.data() + m_bytes.size(), '\n'));
}

std::size_t MachineTitles::storedBytes() const
{
    // Capacity rather than size, so that allocated but unused room counts.
    return m_bytes.capacity() + m_starts.capacity() * sizeof(std::uint32_t);
}

} // namespace zendrix
