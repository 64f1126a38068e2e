// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The audit's input and how it is cut into emulator calls: plain C++, no system call. The
// protocol itself is the hand-off contract's (handoff/mame_handoff.h).

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zendrix::adapter {

// Cuts a stream of bytes that arrives in pieces into lines, without their "\n". A line longer
// than `maxLineBytes` is cut there, the rest of it passed over, so that what is kept stays small
// whatever is written.
class LineSplitter
{
public:
    using Sink = std::function<void(std::string_view line)>;

    explicit LineSplitter(std::size_t maxLineBytes) : m_maxLineBytes(maxLineBytes) {}

    void append(std::string_view bytes, const Sink& line);
    // Hands on a last line that has no "\n".
    void finish(const Sink& line);

private:
    std::size_t m_maxLineBytes;
    std::string m_current;
    bool m_started = false;
};

// The audit's standard input, read as it comes: one name a line, an empty line ending a batch.
// Names are bytes, kept as given. What it keeps is at most one name, whatever it is given: a
// line longer than any machine's name (maxNameBytes, as isMachineName() has it) is handed on in
// pieces as it comes and never kept whole.
class AuditInput
{
public:
    static constexpr std::size_t maxNameBytes = 255;

    struct Events
    {
        // A line of at most maxNameBytes, not empty.
        std::function<void(std::string_view name)> name;
        // The bytes of a longer line, in order, the last piece with `ends` set.
        std::function<void(std::string_view piece, bool ends)> longLine;
        // An empty line after at least one other: the batch is complete.
        std::function<void()> batchEnd;
    };

    void append(std::string_view bytes, const Events& events);
    // The end of the input: a last line without its "\n" counts, and so does the batch open.
    void finish(const Events& events);

private:
    void endLine(const Events& events);

    std::string m_current;
    bool m_long = false;
    bool m_lineStarted = false;
    bool m_batchOpen = false;
};

// What one emulator call of -verifyroms holds in memory, about, over a few thousand names.
inline constexpr std::size_t callMemoryBytes = std::size_t(300) << 20;
// The most names one call is given: more take more memory (about 420 MB at 5,000) and tell
// their verdicts later.
inline constexpr std::size_t callNamesLimit = 2500;
// The fewest names a call is given while more wait: the start of the emulator costs as much
// processor time as checking a hundred sets.
inline constexpr std::size_t callNamesFloor = 500;

// How many emulator calls run side by side: one a processor core that the process may use, as
// many as `availableBytes` of memory hold (callMemoryBytes each), and at least one.
std::size_t callSlots(std::size_t cores, std::size_t availableBytes);

// How many of `waiting` names the next call takes while `freeSlots` calls can start: an even
// share of them, within callNamesFloor and callNamesLimit.
std::size_t nextCallSize(std::size_t waiting, std::size_t freeSlots);

// What `words` take of the room for a program's arguments and environment: each its bytes, a
// terminating zero and a pointer.
std::size_t argumentBytes(std::span<const std::string> words);

// `machines` cut into runs, each of which fits into `room` bytes of arguments (argumentBytes()),
// in order; a name that fits nowhere has a run of its own.
std::vector<std::span<const std::string>> callsWithin(std::span<const std::string> machines,
                                                      std::size_t room);

} // namespace zendrix::adapter
