// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/core/audit_input.h"

#include "adapter/core/verify_reading.h"

#include <algorithm>
#include <unordered_set>

namespace zendrix::adapter {

// Cuts the audit's byte stream into names, groups them into batches and prepares each batch for
// emulator calls of limited size. Bytes enter through AuditInput::append(), whose LineSplitter
// keeps an unfinished line between calls, so pieces may break anywhere. An empty line moves the
// collected names into a queue that takeBatch() empties from the front. planBatch() then removes
// duplicates, and callsWithin() cuts the machine names into runs by their argumentBytes() cost.
void LineSplitter::append(std::string_view bytes, const Sink& line)
{
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        // Appends only what still fits; the inner min() keeps the unsigned subtraction from
        // wrapping. With a limit of 4096 and 4000 bytes held, a piece of 200 adds 96 and loses
        // 104.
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
    // After a stream that ended in "\n" nothing is pending, so no extra empty line is handed on.
    if (m_started)
        line(m_current);
    m_current.clear();
    m_started = false;
}

void AuditInput::append(std::string_view bytes)
{
    m_lines.append(bytes, [this](std::string_view line) {
        if (!line.empty()) {
            m_batch.emplace_back(line);
            return;
        }
        // Repeated empty lines queue no empty batch, so an empty result from takeBatch() can only
        // mean that none is ready.
        if (!m_batch.empty())
            m_batches.push_back(std::move(m_batch));
        // A moved-from vector has an unspecified content; clearing it gives the next batch a known
        // start.
        m_batch.clear();
    });
}

std::vector<std::string> AuditInput::takeBatch()
{
    if (m_batches.empty())
        return {};
    std::vector<std::string> batch = std::move(m_batches.front());
    m_batches.pop_front();
    return batch;
}

BatchPlan planBatch(std::span<const std::string> batch)
{
    BatchPlan plan;
    std::unordered_set<std::string> seen;
    std::unordered_set<std::string> asked;
    for (const std::string& name : batch) {
        if (!seen.insert(name).second)
            continue;
        plan.names.push_back(name);
        std::string machine = isMachineName(name) ? machineSpelling(name) : std::string();
        if (!machine.empty() && asked.insert(machine).second)
            plan.asked.push_back(machine);
        // Added even when empty, so that machines[i] belongs to names[i]. The move comes last
        // because `asked` needs its own copy.
        plan.machines.push_back(std::move(machine));
    }
    return plan;
}

std::size_t argumentBytes(std::span<const std::string> words)
{
    std::size_t bytes = 0;
    for (const std::string& word : words)
        bytes += word.size() + 1 + sizeof(char*);
    return bytes;
}

// Fills each run greedily. The spans point into `machines`, which must outlive them. With 8-byte
// pointers "pacman" costs 6 + 1 + 8 = 15, so three of them in a room of 30 give runs of two and
// one.
std::vector<std::span<const std::string>> callsWithin(std::span<const std::string> machines,
                                                      std::size_t room)
{
    std::vector<std::span<const std::string>> calls;
    std::size_t start = 0;
    std::size_t used = 0;
    for (std::size_t index = 0; index < machines.size(); ++index) {
        const std::size_t cost = argumentBytes(machines.subspan(index, 1));
        // `index > start` keeps a run from being empty: a name larger than the room still goes in
        // alone.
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
