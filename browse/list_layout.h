// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>

#include <functional>
#include <utility>

namespace zendrix {

// Where the rows of a list whose rows are all one size lie, and how far it scrolls: the rows top
// to bottom from the contents' top left corner, the vertical scroll bar counting rows and the
// horizontal one pixels, as a QListView in list mode with uniform item sizes and per-item
// scrolling has them. Plain arithmetic over the numbers below, with no widget.
struct ListLayout
{
    int rows = 0;
    // The size of every row.
    QSize rowSize;
    // The viewport's size.
    QSize viewport;

    // How wide the rows' contents are: one row's width today; the place for a width of its own.
    int contentWidth() const { return rowSize.width(); }
    // The rows' extent: as wide as their contents, as high as all of them; empty without rows.
    QSize contentsExtent() const;
    // A row's rectangle in the contents, at least as wide as the viewport.
    QRect rowRect(int row) const;
    // The first and last rows that a rectangle of the contents meets; last < first for none.
    std::pair<int, int> rowsMeeting(const QRect& area) const;
    // The row at a point of the contents, or -1.
    int rowAt(const QPoint& point) const;

    // The rows a page holds whole: the vertical bar's page step (every row and one more when all
    // of them fit).
    int pageRows() const;
    // The vertical bar's range, 0 to this.
    int verticalMaximum() const;
    // The horizontal bar's range, 0 to this.
    int horizontalMaximum() const;
    // How far the contents are scrolled up, in pixels, at a value of the vertical bar.
    int verticalOffset(int value) const;

    // Where a row is brought to by scrolling.
    enum class Place
    {
        Top,
        Bottom,
        Center,
    };
    // The vertical bar's value that shows `row` at `place`.
    int valueShowing(int row, Place place) const;
};

// What a key does to the current row.
enum class RowMove
{
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    Stay,
};

// The row a key moves the current row `current` (-1 for none) to, or -1 for none: whole rows at
// a time, a page being one row less than the rows the viewport holds whole. Up and Down pass over
// the rows that are not `selectable`, Page Up and Page Down over those not `shown`.
int movedRow(const ListLayout& layout, RowMove move, int current,
             const std::function<bool(int row)>& selectable,
             const std::function<bool(int row)>& shown);

} // namespace zendrix
