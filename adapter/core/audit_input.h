// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The audit's input and how it is cut into emulator calls: plain C++, no system call. The
// protocol itself is the hand-off contract's (handoff/mame_handoff.h).

#include <cstddef>
#include <deque>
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

// The names of the audit's standard input, one a line; an empty line ends a batch. Names are
// bytes, kept as given.
class AuditInput
{
public:
    void append(std::string_view bytes);
    // The oldest batch that an empty line has ended, taken out; empty when there is none.
    std::vector<std::string> takeBatch();
    bool hasBatch() const { return !m_batches.empty(); }

private:
    // No machine's name is longer; a longer line is no name, and what of it is kept still says
    // so (verify_reading.h, isMachineName()).
    static constexpr std::size_t maxNameBytes = 4096;
    LineSplitter m_lines{maxNameBytes};
    std::vector<std::string> m_batch;
    std::deque<std::vector<std::string>> m_batches;
};

// A batch made ready for the emulator.
struct BatchPlan
{
    // The batch's names, each once, in their order.
    std::vector<std::string> names;
    // For each of them its machine name in the emulator's spelling, or empty for a name that
    // must not reach the emulator (isMachineName()).
    std::vector<std::string> machines;
    // The distinct machine names to ask the emulator about, in their order.
    std::vector<std::string> asked;
};

BatchPlan planBatch(std::span<const std::string> batch);

// What `words` take of the room for a program's arguments and environment: each its bytes, a
// terminating zero and a pointer.
std::size_t argumentBytes(std::span<const std::string> words);

// `machines` cut into runs, each of which fits into `room` bytes of arguments (argumentBytes()),
// in order; a name that fits nowhere has a run of its own.
std::vector<std::span<const std::string>> callsWithin(std::span<const std::string> machines,
                                                      std::size_t room);

} // namespace zendrix::adapter
