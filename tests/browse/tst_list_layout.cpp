// SPDX-License-Identifier: GPL-3.0-or-later
// The list view's layout driven directly: where rows are, how far the bars scroll, which row a
// point falls on and where each key moves the current row, over rows 20 pixels high.

#include "browse/list_layout.h"

#include <QList>
#include <QTest>

using zendrix::ListLayout;
using zendrix::movedRow;
using zendrix::RowMove;

// The data tables below carry both types as metatype values. The macro specialises a Qt template,
// so it stands at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(zendrix::RowMove)
Q_DECLARE_METATYPE(zendrix::ListLayout::Place)

namespace {

// The widths are fixed at 100 for a row and 150 for the viewport, and the horizontal checks count
// on both. Designated initialisers must follow the order in which ListLayout declares its members.
ListLayout layoutOf(int rows, int rowHeight, int viewportHeight)
{
    return {.rows = rows, .rowSize = QSize(100, rowHeight), .viewport = QSize(150, viewportHeight)};
}

} // namespace

// QtTest runs each _data() slot first and then feeds its rows, one by one, to the slot of the same
// name. Each row builds its layout anew from plain numbers, so the checks share no state. Vertical
// scroll values count whole rows here, while rectangles, points and offsets count pixels.
class ListLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void scrollRanges_data();
    void scrollRanges();
    void rowsAndPoints_data();
    void rowsAndPoints();
    void scrollingToARow_data();
    void scrollingToARow();
    void keysMoveByWholeRows_data();
    void keysMoveByWholeRows();
};

// The vertical maximum is the row count less a page: 40 - 5 = 35, which puts row 35 at the top and
// row 39 at the bottom. Where every row fits, the page is the row count plus one, so 3 - 4 = -1
// leaves nothing to scroll.
void ListLayoutTest::scrollRanges_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("viewportHeight");
    QTest::addColumn<int>("pageRows");
    QTest::addColumn<int>("verticalMaximum");
    QTest::addColumn<int>("contentsHeight");

    QTest::newRow("a page of 5 of 40 rows") << 40 << 20 << 100 << 5 << 35 << 800;
    QTest::newRow("a page and a half") << 40 << 20 << 110 << 5 << 35 << 800;
    QTest::newRow("every row fits: a page is one more") << 3 << 20 << 100 << 4 << -1 << 60;
    QTest::newRow("exactly fits") << 5 << 20 << 100 << 6 << -1 << 100;
    QTest::newRow("one row too many") << 6 << 20 << 100 << 5 << 1 << 120;
    // With no rows the contents have the height -1 of an invalid QSize, not 0, and the page of 0 +
    // 1 gives the maximum -1.
    QTest::newRow("no rows: no extent") << 0 << 20 << 100 << 1 << -1 << -1;
    QTest::newRow("a row higher than the viewport") << 40 << 120 << 100 << 0 << 40 << 4800;
}

void ListLayoutTest::scrollRanges()
{
    QFETCH(int, rows);
    QFETCH(int, rowHeight);
    QFETCH(int, viewportHeight);
    const ListLayout layout = layoutOf(rows, rowHeight, viewportHeight);
    QTEST(layout.pageRows(), "pageRows");
    QTEST(layout.verticalMaximum(), "verticalMaximum");
    QTEST(layout.contentsExtent().height(), "contentsHeight");
    // The rows are as wide as their contents; the viewport is wider, so there is nothing to
    // scroll sideways (the bar takes a maximum below its minimum as the minimum).
    QCOMPARE(layout.horizontalMaximum(), rows > 0 ? -50 : -151);
}

void ListLayoutTest::rowsAndPoints_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("row");

    // Five rows of 20 pixels in a viewport 150 wide: the rows span it.
    QTest::newRow("top left") << QPoint(0, 0) << 0;
    QTest::newRow("last pixel of the first row") << QPoint(149, 19) << 0;
    QTest::newRow("first pixel of the second") << QPoint(5, 20) << 1;
    QTest::newRow("last pixel of the last") << QPoint(5, 99) << 4;
    QTest::newRow("below the rows") << QPoint(5, 100) << -1;
    QTest::newRow("above them") << QPoint(5, -1) << -1;
    QTest::newRow("left of them") << QPoint(-1, 5) << -1;
}

void ListLayoutTest::rowsAndPoints()
{
    QFETCH(QPoint, point);
    QFETCH(int, row);
    // The viewport is 60 high but the five rows take 100, and y 99 still finds row 4: points are
    // in the contents' coordinates, before any scrolling. x may reach 149 although rowSize is 100
    // wide, as a row stretches to the viewport.
    const ListLayout layout = layoutOf(5, 20, 60);
    QCOMPARE(layout.rowAt(point), row);
    if (row >= 0)
        QVERIFY(layout.rowRect(row).contains(point));
    QCOMPARE(layout.rowRect(3), QRect(0, 60, 150, 20));
    // Rows met in part count: pixels 10 to 49 touch rows 0, 1 and 2. The next rectangle runs far
    // past the end, and its last row is held at 4.
    QCOMPARE(layout.rowsMeeting(QRect(0, 10, 10, 40)), std::make_pair(0, 2));
    QCOMPARE(layout.rowsMeeting(QRect(0, 40, 10, 500)), std::make_pair(2, 4));
    const auto [first, last] = layout.rowsMeeting(QRect(0, 101, 10, 10));
    QVERIFY(last < first);
}

// Top makes the row itself the scroll value, 20. Bottom takes off a page less one, 20 - 4 = 16,
// and Center half a page rounded down, 20 - 2 = 18. Row 2 at the bottom would give -2 and is held
// at 0.
void ListLayoutTest::scrollingToARow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<ListLayout::Place>("place");
    QTest::addColumn<int>("value");

    // 40 rows, 5 to a page.
    QTest::newRow("at the top") << 20 << ListLayout::Place::Top << 20;
    QTest::newRow("at the bottom") << 20 << ListLayout::Place::Bottom << 16;
    QTest::newRow("in the middle") << 20 << ListLayout::Place::Center << 18;
    QTest::newRow("the third at the bottom") << 2 << ListLayout::Place::Bottom << 0;
    QTest::newRow("the first in the middle") << 0 << ListLayout::Place::Center << 0;
}

void ListLayoutTest::scrollingToARow()
{
    QFETCH(int, row);
    QFETCH(ListLayout::Place, place);
    const ListLayout layout = layoutOf(40, 20, 100);
    QTEST(layout.valueShowing(row, place), "value");
    QCOMPARE(layout.verticalOffset(3), 60);
}

// Down and Up pass over disabled rows and stay put if there is no enabled one that way, whereas a
// page move may land on a disabled row. A hidden target sends a page move back towards its start:
// with row 4 hidden, going down from 0 ends on 3.
void ListLayoutTest::keysMoveByWholeRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("viewportHeight"); // rows are 20 high
    QTest::addColumn<int>("current");
    QTest::addColumn<RowMove>("move");
    QTest::addColumn<QList<int>>("unselectable"); // disabled rows
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<int>("expected");

    const QList<int> none;
    QTest::newRow("down") << 40 << 100 << 0 << RowMove::Down << none << none << 1;
    QTest::newRow("down from the last") << 40 << 100 << 39 << RowMove::Down << none << none << 39;
    QTest::newRow("up from the first") << 40 << 100 << 0 << RowMove::Up << none << none << 0;
    QTest::newRow("down over disabled rows")
        << 40 << 100 << 0 << RowMove::Down << QList<int>{1, 2} << none << 3;
    QTest::newRow("up over disabled rows")
        << 40 << 100 << 3 << RowMove::Up << QList<int>{1, 2} << none << 0;
    QTest::newRow("down, only disabled rows below")
        << 40 << 100 << 37 << RowMove::Down << QList<int>{38, 39} << none << 37;
    // A page is one row less than the viewport holds whole.
    QTest::newRow("page down") << 40 << 100 << 0 << RowMove::PageDown << none << none << 4;
    QTest::newRow("page down twice") << 40 << 100 << 4 << RowMove::PageDown << none << none << 8;
    QTest::newRow("page down, a page and a half")
        << 40 << 110 << 0 << RowMove::PageDown << none << none << 4;
    QTest::newRow("page down near the end")
        << 40 << 100 << 37 << RowMove::PageDown << none << none << 39;
    QTest::newRow("page down, every row fits")
        << 3 << 100 << 0 << RowMove::PageDown << none << none << 2;
    QTest::newRow("page down onto a hidden row")
        << 40 << 100 << 0 << RowMove::PageDown << none << QList<int>{4} << 3;
    QTest::newRow("page down onto a disabled row")
        << 40 << 100 << 0 << RowMove::PageDown << QList<int>{4} << none << 4;
    QTest::newRow("page up") << 40 << 100 << 20 << RowMove::PageUp << none << none << 16;
    QTest::newRow("page up near the top") << 40 << 100 << 2 << RowMove::PageUp << none << none << 0;
    QTest::newRow("page up onto a hidden row")
        << 40 << 100 << 20 << RowMove::PageUp << none << QList<int>{16, 17} << 18;
    // Where a row and a half fit, a page is no row at all; where not even one does, a page is
    // a row.
    QTest::newRow("page down, a row and a half fit")
        << 40 << 30 << 5 << RowMove::PageDown << none << none << 5;
    QTest::newRow("page down, a row higher than the viewport")
        << 40 << 15 << 5 << RowMove::PageDown << none << none << 6;
    // A viewport exactly one row high moves by one row, 5 to 4, unlike the 30 pixel one above,
    // which also holds one whole row but moves by none.
    QTest::newRow("page up, a row as high as the viewport")
        << 40 << 20 << 5 << RowMove::PageUp << none << none << 4;
    QTest::newRow("home") << 40 << 100 << 20 << RowMove::Home << none << none << 0;
    QTest::newRow("end") << 40 << 100 << 20 << RowMove::End << none << none << 39;
    QTest::newRow("left or right stays") << 40 << 100 << 20 << RowMove::Stay << none << none << 20;
    // Without a current row the kind of move makes no difference: PageDown and End both give the
    // first selectable row.
    QTest::newRow("no current row: the first")
        << 40 << 100 << -1 << RowMove::PageDown << none << none << 0;
    QTest::newRow("no current row: the first enabled")
        << 40 << 100 << -1 << RowMove::End << QList<int>{0} << none << 1;
    QTest::newRow("no rows") << 0 << 100 << -1 << RowMove::Down << none << none << -1;
}

void ListLayoutTest::keysMoveByWholeRows()
{
    QFETCH(int, rows);
    QFETCH(int, viewportHeight);
    QFETCH(int, current);
    QFETCH(RowMove, move);
    QFETCH(QList<int>, unselectable);
    QFETCH(QList<int>, hidden);
    const auto shown = [&](int row) {
        return !hidden.contains(row);
    };
    // A hidden row is unselectable too, so each row that passes this test also passes shown().
    const auto selectable = [&](int row) {
        return shown(row) && !unselectable.contains(row);
    };
    QTEST(movedRow(layoutOf(rows, 20, viewportHeight), move, current, selectable, shown),
          "expected");
}

QTEST_APPLESS_MAIN(ListLayoutTest)
#include "tst_list_layout.moc"
