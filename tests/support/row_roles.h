// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browse/uniform_list_view.h"
#include "machines/machine_verdicts.h"

#include <QModelIndex>
#include <QString>
#include <QTest>

#include <optional>

namespace zendrix {

// What QCOMPARE shows of a row's verdict: its machine, its word and its text.
inline char* toString(const std::optional<MachineVerdict>& verdict)
{
    if (!verdict)
        return qstrdup("no verdict");
    const std::string_view word = handoff::verdictWord(verdict->verdict);
    return qstrdup(QByteArray(verdict->machine + ' ' +
                              QByteArray(word.data(), qsizetype(word.size())) + " \"" +
                              verdict->text.toUtf8() + '"')
                       .constData());
}

namespace testing {

// A row's machine title (UniformListView::TitleRole); empty for none.
inline QString titleOf(const QModelIndex& row)
{
    return row.data(UniformListView::TitleRole).toString();
}

// A row's verdict (UniformListView::VerdictRole); nothing for none.
inline std::optional<MachineVerdict> verdictOf(const QModelIndex& row)
{
    const QVariant verdict = row.data(UniformListView::VerdictRole);
    if (!verdict.isValid())
        return std::nullopt;
    return verdict.value<MachineVerdict>();
}

} // namespace testing

} // namespace zendrix
