// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "handoff/mame_handoff.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <optional>

namespace zendrix {

// A machine's verdict: what the audit found, and the whole verdict as it wrote it.
struct MachineVerdict
{
    // The machine's name, as bytes.
    QByteArray machine;
    // What the audit found, by the verdict's first word.
    handoff::Verdict verdict = handoff::Verdict::Unknown;
    // The whole verdict as it is shown, its word first.
    QString text;
    bool operator==(const MachineVerdict&) const = default;
};

// A verdict kept as the text the audit wrote (the cache keeps no more), read by its first word
// as the audit's own lines are (handoff::parseVerdict()); nothing for a text that is no verdict.
std::optional<MachineVerdict> verdictOfText(const QByteArray& machine, const QString& text);

// What the audit (handoff/mame_handoff.h, `zendrix-mame --audit`) says of the machines of the ROM
// folder shown, by machine name: what the ROM file list shows on the line after a file's title.
// While an audit is under way, a machine it has not yet told of is Checking, a state of the
// store rather than a verdict it holds.
class MachineVerdicts
{
public:
    explicit MachineVerdicts(bool checking = true) : m_checking(checking) {}

    // The verdict of its machine; a later one of the same machine replaces it.
    void set(const MachineVerdict& verdict) { m_verdicts.insert(verdict.machine, verdict); }
    // The machine's verdict as a cache kept it (verdictOfText()), when it is one the audit found
    // (a cache keeps no "Checking" and no "Not checked"); false, and nothing set, for any other
    // text, so that the caller has the machine audited again.
    bool setKept(const QByteArray& machine, const QString& text)
    {
        const std::optional<MachineVerdict> kept = verdictOfText(machine, text);
        if (!kept || kept->verdict == handoff::Verdict::Checking ||
            kept->verdict == handoff::Verdict::NotChecked)
            return false;
        set(*kept);
        return true;
    }
    // Whether machines not told of are Checking; otherwise they have no verdict.
    void setChecking(bool checking) { m_checking = checking; }
    bool isChecking() const { return m_checking; }

    // The verdict told of the machine; else, while checking, one of handoff::Verdict::Checking,
    // its text the word "Checking"; else nothing.
    std::optional<MachineVerdict> verdictOf(QByteArrayView machine) const;
    // Whether the audit has told of the machine.
    bool holds(QByteArrayView machine) const { return m_verdicts.contains(machine.toByteArray()); }
    qsizetype size() const { return m_verdicts.size(); }

private:
    QHash<QByteArray, MachineVerdict> m_verdicts;
    bool m_checking;
};

} // namespace zendrix
