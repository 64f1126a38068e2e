// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace zendrix::adapter {

// The last lines of a stream of bytes that arrives in pieces, so that what is kept stays small
// however much is written: at most `maxLines` lines, each cut after `maxLineBytes` bytes.
class LineTail
{
public:
    static constexpr std::size_t defaultMaxLines = 200;
    static constexpr std::size_t defaultMaxLineBytes = 2000;

    explicit LineTail(std::size_t maxLines = defaultMaxLines,
                      std::size_t maxLineBytes = defaultMaxLineBytes);

    void append(std::string_view bytes);
    // Ends a last line that has no newline.
    void finish();
    // The lines kept, oldest first, without their "\n" or "\r\n".
    std::vector<std::string> lines() const;

private:
    void endLine();

    std::size_t m_maxLines;
    std::size_t m_maxLineBytes;
    std::deque<std::string> m_lines;
    std::string m_current;
    bool m_currentStarted = false;
};

} // namespace zendrix::adapter
