// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QModelIndex>

namespace zendrix {

// Whether a model's match() is asked what a view's type-ahead asks of it
// (QAbstractItemView::keyboardSearch()): the first row from `start` on whose text starts with a
// text, case folded or not, wrapping or not. The list models answer that from the names they
// hold (NameList::firstStartingWith()) and leave every other question to QAbstractItemModel.
inline bool isTypeAhead(const QModelIndex& start, int role, int hits, Qt::MatchFlags flags)
{
    constexpr Qt::MatchFlags understood =
        Qt::MatchStartsWith | Qt::MatchCaseSensitive | Qt::MatchWrap;
    return start.isValid() && role == Qt::DisplayRole && hits == 1 &&
           (flags & Qt::MatchTypeMask) == Qt::MatchStartsWith && (flags & ~understood) == 0;
}

} // namespace zendrix
