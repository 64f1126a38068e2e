// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/core/audit_input.h"

#include <algorithm>

namespace zendrix::adapter {

// Cuts byte streams into lines and names, and long lists of names into emulator calls. Both
// readers carry an unfinished line in m_current from one append() to the next, so a piece may end
// anywhere; finish() has to follow the last piece, or an unterminated line is never handed on. In
// AuditInput every line end goes through endLine(), which alone tells a name, the end of a long
// line and the end of a batch apart. The free functions keep no state.
void LineSplitter::append(std::string_view bytes, const Sink& line)
{
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        // With a limit of 10 and 8 bytes kept, a piece of 5 adds 2; the inner min keeps the
        // subtraction from wrapping round.
        m_current.append(
            piece.substr(0, m_maxLineBytes - std::min(m_current.size(), m_maxLineBytes)));
        m_started = true;
        if (end == std::string_view::npos)
            return;
        line(m_current);
        m_current.clear();
        m_started = false;
        bytes.remove_prefix(end + 1);
    }
}

void LineSplitter::finish(const Sink& line)
{
    if (m_started)
        line(m_current);
    m_current.clear();
    m_started = false;
}

void AuditInput::append(std::string_view bytes, const Events& events)
{
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        m_lineStarted = m_lineStarted || !piece.empty();
        if (m_long) {
            if (!piece.empty())
                events.longLine(piece, false);
        } else if (m_current.size() + piece.size() > maxNameBytes) {
            // Too long for a name: what is kept goes first, and nothing of it is kept from now.
            m_long = true;
            // With 250 bytes kept and a piece of 10, the first event carries all 260, so no byte
            // is lost or reordered.
            m_current.append(piece);
            events.longLine(m_current, false);
            m_current.clear();
            m_current.shrink_to_fit();
        } else {
            m_current.append(piece);
        }
        if (end == std::string_view::npos)
            return;
        endLine(events);
        bytes.remove_prefix(end + 1);
    }
}

void AuditInput::finish(const Events& events)
{
    if (m_lineStarted)
        endLine(events);
    // Checked after endLine(), which may itself have opened the batch with an unterminated last
    // name.
    if (m_batchOpen)
        events.batchEnd();
    m_batchOpen = false;
}

void AuditInput::endLine(const Events& events)
{
    if (m_long) {
        // The end is known only now, after the bytes went out, so the closing piece is empty.
        events.longLine({}, true);
        m_batchOpen = true;
    } else if (!m_current.empty()) {
        events.name(m_current);
        m_batchOpen = true;
    } else if (m_batchOpen) {
        // Further empty lines find no batch open and report nothing.
        events.batchEnd();
        m_batchOpen = false;
    }
    m_current.clear();
    m_long = false;
    m_lineStarted = false;
}

std::size_t callSlots(std::size_t cores, std::size_t availableBytes)
{
    return std::max<std::size_t>(1, std::min(cores, availableBytes / callMemoryBytes));
}

std::size_t nextCallSize(std::size_t waiting, std::size_t freeSlots)
{
    // Rounded up: 3001 names over 4 slots give 751. No free slot counts as one, which avoids a
    // division by zero.
    const std::size_t share =
        (waiting + std::max<std::size_t>(freeSlots, 1) - 1) / std::max<std::size_t>(freeSlots, 1);
    // 600 names over 4 slots give a share of 150, raised to 500; the call after it gets the
    // remaining 100.
    return std::min(waiting, std::clamp(share, callNamesFloor, callNamesLimit));
}

std::size_t argumentBytes(std::span<const std::string> words)
{
    std::size_t bytes = 0;
    for (const std::string& word : words)
        bytes += word.size() + 1 + sizeof(char*);
    return bytes;
}

std::vector<std::span<const std::string>> callsWithin(std::span<const std::string> machines,
                                                      std::size_t room)
{
    std::vector<std::span<const std::string>> calls;
    std::size_t start = 0;
    std::size_t used = 0;
    for (std::size_t index = 0; index < machines.size(); ++index) {
        const std::size_t cost = argumentBytes(machines.subspan(index, 1));
        // Without `index > start`, a first name larger than `room` would push an empty run.
        if (index > start && used + cost > room) {
            calls.push_back(machines.subspan(start, index - start));
            start = index;
            used = 0;
        }
        used += cost;
    }
    if (start < machines.size())
        calls.push_back(machines.subspan(start));
    return calls;
}

} // namespace zendrix::adapter
