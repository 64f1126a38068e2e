// SPDX-License-Identifier: GPL-3.0-or-later
#include "machines/machine_verdicts.h"

#include <algorithm>
#include <array>

namespace zendrix {

namespace {

QString textOf(std::string_view word)
{
    return QString::fromLatin1(word.data(), qsizetype(word.size()));
}

} // namespace

std::optional<MachineVerdict> verdictOfText(const QByteArray& machine, const QString& text)
{
    // The words and ": " are ASCII, the longest 13 characters: the text's first 16 read as the
    // whole would be, without making UTF-8 of every text (a folder of 20,000 files has as many).
    std::array<char, 16> start{};
    const qsizetype length = std::min(text.size(), qsizetype(start.size()));
    for (qsizetype at = 0; at < length; ++at) {
        const char16_t unit = text[at].unicode();
        start[std::size_t(at)] = unit < 0x80 ? char(unit) : '\x7f';
    }
    const std::optional<handoff::Verdict> verdict =
        handoff::parseVerdict(std::string_view(start.data(), std::size_t(length)));
    if (!verdict)
        return std::nullopt;
    return MachineVerdict{machine, *verdict, text};
}

std::optional<MachineVerdict> MachineVerdicts::verdictOf(QByteArrayView machine) const
{
    const auto found = m_verdicts.constFind(machine.toByteArray());
    if (found != m_verdicts.constEnd())
        return *found;
    if (!m_checking)
        return std::nullopt;
    return MachineVerdict{machine.toByteArray(), handoff::Verdict::Checking,
                          textOf(handoff::verdictWord(handoff::Verdict::Checking))};
}

} // namespace zendrix
