// SPDX-License-Identifier: GPL-3.0-or-later
#include "machines/machine_verdicts.h"

namespace zendrix {

namespace {

QString textOf(std::string_view word)
{
    return QString::fromLatin1(word.data(), qsizetype(word.size()));
}

} // namespace

std::optional<MachineVerdict> verdictOfText(const QByteArray& machine, const QString& text)
{
    const std::optional<handoff::Verdict> verdict = handoff::parseVerdict(text.toStdString());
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
