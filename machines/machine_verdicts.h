// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

namespace zendrix {

// What the audit (handoff/mame_handoff.h, `zendrix-mame --audit`) says of the machines of the ROM
// folder shown, by machine name: what the ROM file list shows on the line after a file's title.
// While an audit is under way, a machine it has not yet told of is "Checking".
class MachineVerdicts
{
public:
    explicit MachineVerdicts(bool checking = true) : m_checking(checking) {}

    // The whole verdict as the audit writes it, its word first.
    void set(const QByteArray& machine, const QString& verdict) { m_verdicts[machine] = verdict; }
    // Whether machines not told of are "Checking"; otherwise they have no verdict.
    void setChecking(bool checking) { m_checking = checking; }
    bool isChecking() const { return m_checking; }

    // The machine's verdict; "Checking" or empty when there is none.
    QString verdictOf(QByteArrayView machine) const;
    // Whether the audit has told of the machine.
    bool holds(QByteArrayView machine) const { return m_verdicts.contains(machine.toByteArray()); }
    qsizetype size() const { return m_verdicts.size(); }

private:
    QHash<QByteArray, QString> m_verdicts;
    bool m_checking;
};

} // namespace zendrix
