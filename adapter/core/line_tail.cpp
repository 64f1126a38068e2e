// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/core/line_tail.h"

#include <algorithm>

namespace zendrix::adapter {

LineTail::LineTail(std::size_t maxLines, std::size_t maxLineBytes)
    : m_maxLines(maxLines), m_maxLineBytes(maxLineBytes)
{}

// Pieces may split a line anywhere, since m_current carries the unfinished part over. With a limit
// of 5, "abc" then "defg\n" keeps "abcde": the excess is dropped, yet the newline still ends the
// line.
void LineTail::append(std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t newline = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, newline);
        m_currentStarted = true;
        const std::size_t room = m_maxLineBytes - std::min(m_maxLineBytes, m_current.size());
        m_current.append(piece.substr(0, std::min(room, piece.size())));
        if (newline == std::string_view::npos)
            return;
        endLine();
        bytes.remove_prefix(newline + 1);
    }
}

void LineTail::finish()
{
    // Without this test, finish() after "a\n", or called twice, would add an empty line.
    if (m_currentStarted)
        endLine();
}

std::vector<std::string> LineTail::lines() const
{
    return {m_lines.begin(), m_lines.end()};
}

void LineTail::endLine()
{
    // Done only here because "\r" and "\n" may arrive in different pieces.
    if (m_current.ends_with('\r'))
        m_current.pop_back();
    m_lines.push_back(std::move(m_current));
    // A moved-from string has unspecified contents, so it is emptied before the next line.
    m_current.clear();
    m_currentStarted = false;
    while (m_lines.size() > m_maxLines)
        m_lines.pop_front();
}

} // namespace zendrix::adapter
