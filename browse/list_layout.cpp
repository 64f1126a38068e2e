// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/list_layout.h"

#include <algorithm>

namespace zendrix {

QSize ListLayout::contentsExtent() const
{
    return rows > 0 ? QSize(contentWidth(), rows * rowSize.height()) : QSize();
}

QRect ListLayout::rowRect(int row) const
{
    const int height = rowSize.height();
    return QRect(0, row * height, std::max(contentWidth(), viewport.width()), height);
}

std::pair<int, int> ListLayout::rowsMeeting(const QRect& area) const
{
    const int height = rowSize.height();
    if (rows == 0 || area.right() < 0 || area.bottom() < 0)
        return {0, -1};
    if (height <= 0)
        return area.top() > 0 ? std::make_pair(0, -1) : std::make_pair(0, rows - 1);
    // The first pixel below the last row is no row's.
    if (area.top() >= rows * height)
        return {0, -1};
    const int first = area.top() <= 0 ? 0 : std::min(area.top() / height, rows - 1);
    const int last = std::min(area.bottom() / height, rows - 1);
    return {first, last};
}

int ListLayout::rowAt(const QPoint& point) const
{
    const auto [first, last] = rowsMeeting(QRect(point, QSize(1, 1)));
    return last < first ? -1 : last;
}

int ListLayout::pageRows() const
{
    const int height = rowSize.height();
    if (contentsExtent().height() <= viewport.height())
        return rows + 1;
    return height > 0 ? viewport.height() / height : 0;
}

int ListLayout::verticalMaximum() const
{
    return rows - pageRows();
}

int ListLayout::horizontalMaximum() const
{
    return contentsExtent().width() - viewport.width();
}

int ListLayout::verticalOffset(int value) const
{
    if (rows == 0)
        return value;
    return value > rows + 1 ? 0 : value * rowSize.height();
}

int ListLayout::valueShowing(int row, Place place) const
{
    // How many rows up to this one fit into the viewport.
    const int height = std::max(rowSize.height(), 1);
    const int fitting = std::clamp(viewport.height() / height, 1, row + 1);
    switch (place) {
    case Place::Top:
        return row;
    case Place::Bottom:
        return row - fitting + 1;
    case Place::Center:
        return row - fitting / 2;
    }
    return row;
}

int movedRow(const ListLayout& layout, RowMove move, int current,
             const std::function<bool(int row)>& selectable,
             const std::function<bool(int row)>& shown)
{
    const int count = layout.rows;
    // The nearest row from `row` on, stepping by `step`, that `accepted` takes; -1 past the ends.
    const auto nearest = [count](int row, int step, const std::function<bool(int)>& accepted) {
        while (row >= 0 && row < count && !accepted(row))
            row += step;
        return row >= 0 && row < count ? row : -1;
    };
    if (current < 0)
        return nearest(0, 1, selectable);
    const int height = layout.rowSize.height();
    switch (move) {
    case RowMove::Up: {
        const int row = nearest(current - 1, -1, selectable);
        return row < 0 ? current : row;
    }
    case RowMove::Down: {
        const int row = nearest(current + 1, 1, selectable);
        return row < 0 ? current : row;
    }
    case RowMove::PageUp:
    case RowMove::PageDown: {
        if (height <= 0 || layout.rowRect(current).isEmpty())
            return 0;
        const bool down = move == RowMove::PageDown;
        // A row as high as the viewport pages as an arrow key moves.
        if (height >= layout.viewport.height())
            return movedRow(layout, down ? RowMove::Down : RowMove::Up, current, selectable, shown);
        // The farthest row whose far edge stays within a viewport's height of the current row's
        // near edge, back towards the current row to one that is shown.
        const int page = std::max(layout.viewport.height() / height - 1, 0);
        const int step = down ? 1 : -1;
        int row = std::clamp(current + step * page, 0, count - 1);
        while (row != current && !shown(row))
            row -= step;
        return row;
    }
    case RowMove::Home:
        return 0;
    case RowMove::End:
        return count - 1;
    case RowMove::Stay:
        return current;
    }
    return current;
}

} // namespace zendrix
