// SPDX-License-Identifier: GPL-3.0-or-later
#include "machines/machine_verdicts.h"

#include "handoff/mame_handoff.h"

namespace zendrix {

QString MachineVerdicts::verdictOf(QByteArrayView machine) const
{
    const auto found = m_verdicts.constFind(machine.toByteArray());
    if (found != m_verdicts.constEnd())
        return *found;
    if (!m_checking)
        return {};
    const std::string_view word = handoff::verdictWord(handoff::Verdict::Checking);
    return QString::fromLatin1(word.data(), qsizetype(word.size()));
}

} // namespace zendrix
