// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/uniform_list_view.h"

#include "browse/list_layout.h"
#include "machines/machine_verdicts.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QHoverEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zendrix {

// Every function below gives the answer QListView gives in that mode, computed from the row
// size alone where QListView looks it up in its layout of every row.

UniformListView::UniformListView(QWidget* parent) : QListView(parent), m_rest(new QTimer(this))
{
    setUniformItemSizes(true);
    // The vertical bar's value is a row number, not pixels: scrollTo(), scrollContentsBy() and
    // verticalOffset() all count on this mode.
    setVerticalScrollMode(ScrollPerItem);
    m_rest->setSingleShot(true);
    m_rest->setInterval(focusToolTipRestMs);
    connect(m_rest, &QTimer::timeout, this, &UniformListView::showFocusToolTip);
}

// Dropping the cached size makes rowSize() measure again from the rows the model holds after the
// reset.
void UniformListView::reset()
{
    m_rowSize = QSize();
    // The row the tooltip told of may have gone.
    closeToolTip();
    QListView::reset();
}

// Gives 0 without a model, so callers that check the count first do not reach indexOfRow(), which
// uses model() unchecked.
int UniformListView::rows() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

QModelIndex UniformListView::indexOfRow(int row) const
{
    return model()->index(row, modelColumn(), rootIndex());
}

// Measured on first use and kept in m_rowSize until reset() or doItemsLayout() makes it invalid
// again. While there are no rows nothing is measured and the invalid size is returned. The height
// comes from the last row alone, the width from the wider of two rows: a last row of 120 by 20 and
// a widest row of 300 by 24 give 300 by 20.
QSize UniformListView::rowSize() const
{
    // As QListView measures it: the last row, where the longest name of a sorted list tends to
    // be.
    if (!m_rowSize.isValid() && rows() > 0) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QModelIndex last = indexOfRow(rows() - 1);
        const QAbstractItemDelegate* delegate = itemDelegateForIndex(last);
        m_rowSize = delegate ? delegate->sizeHint(option, last) : QSize();
        // widestRow() can only widen the size. An invalid index, or the last row itself, which is
        // already measured, leaves it as it is.
        const QModelIndex widest = widestRow();
        if (const QAbstractItemDelegate* measuring =
                widest.isValid() && widest != last ? itemDelegateForIndex(widest) : nullptr)
            m_rowSize.setWidth(
                std::max(m_rowSize.width(), measuring->sizeHint(option, widest).width()));
    }
    return m_rowSize;
}

// A snapshot by value of the row count, row size and viewport size. A copy held in a local does
// not follow a later resize, so it is taken afresh in each function that needs one.
ListLayout UniformListView::layout() const
{
    return {.rows = rows(), .rowSize = rowSize(), .viewport = viewport()->size()};
}

// Runs a layout that is still pending, so that positions and scroll ranges are current before they
// are used. The cast is there because const queries such as visualRect() and indexAt() need this,
// while running the layout changes the view.
void UniformListView::ensureLaidOut() const
{
    const_cast<UniformListView*>(this)->executeDelayedItemsLayout();
}

// The row's place in viewport coordinates, or an empty rectangle for an index this view does not
// show. The layout works in contents coordinates, so the scroll offsets are taken off: a row whose
// top is at 200 in the contents is at 40 when the vertical offset is 160.
QRect UniformListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() ||
        index.column() != modelColumn() || isIndexHidden(index) || index.row() >= rows())
        return {};
    ensureLaidOut();
    return layout().rowRect(index.row()).translated(-horizontalOffset(), -verticalOffset());
}

void UniformListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (index.parent() != rootIndex() || index.column() != modelColumn())
        return;
    // visualRect() also runs a pending layout, so the scroll bar range that setValue() is held to
    // below is the current one.
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    const QRect area = viewport()->rect();
    if (hint == EnsureVisible && area.contains(rect)) {
        viewport()->update(rect);
        return;
    }
    // A row that is cut off goes to the edge it is nearest to: one above the view to the top, one
    // below it to the bottom. A row that merely sticks out sideways, being wider than the
    // viewport, also fails the test above; it stays where it is, as only the vertical bar is moved
    // here.
    if (hint == EnsureVisible) {
        if (rect.top() < area.top())
            hint = PositionAtTop;
        else if (rect.bottom() > area.bottom())
            hint = PositionAtBottom;
        else
            return;
    }
    const ListLayout::Place place = hint == PositionAtBottom   ? ListLayout::Place::Bottom
                                    : hint == PositionAtCenter ? ListLayout::Place::Center
                                                               : ListLayout::Place::Top;
    verticalScrollBar()->setValue(layout().valueShowing(index.row(), place));
}

// The point is in viewport coordinates and is shifted into contents coordinates to find the row.
// The row found is then checked against its visualRect(), so a hidden row, or a point outside the
// row's rectangle, gives an invalid index.
QModelIndex UniformListView::indexAt(const QPoint& point) const
{
    ensureLaidOut();
    const int row = layout().rowAt(point + QPoint(horizontalOffset(), verticalOffset()));
    if (row < 0)
        return {};
    const QModelIndex index = indexOfRow(row);
    return visualRect(index).contains(point) ? index : QModelIndex();
}

void UniformListView::doItemsLayout()
{
    // Showing the scroll bars resizes the view, which must not lay it out again.
    const State previous = state();
    // The state from before is put back at the end, so that an edit or a drag under way outlasts
    // the layout.
    setState(ExpandingState);
    // Must come before the base class call, which leads to updateGeometries(): that then measures
    // the rows anew, with the font and style of now. QListView's own doItemsLayout() is passed
    // over, since it would lay out every row.
    m_rowSize = QSize();
    QAbstractItemView::doItemsLayout();
    setState(previous);
}

// Sets both scroll bars from the layout. With no rows, no columns or no area, both ranges become
// 0, which hides bars that are shown as needed.
void UniformListView::updateGeometries()
{
    const int count = rows();
    if (geometry().isEmpty() || count <= 0 || model()->columnCount(rootIndex()) <= 0) {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
    } else {
        const ListLayout laidOut = layout();
        const QSize contents = laidOut.contentsExtent();
        QScrollBar* horizontal = horizontalScrollBar();
        horizontal->setSingleStep(rowSize().width());
        horizontal->setPageStep(viewport()->width());
        // Both bars shown as needed could each make room for the other's need forever: the
        // horizontal one is left out when the rows would fit beside a vertical one.
        const bool bothAsNeeded = verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
                                  horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
        // The size the viewport would have with no bars at all. The viewport's present size
        // already lacks the bars that are showing, so a decision based on it would depend on the
        // previous one.
        const QSize room = contentsRect().marginsRemoved(viewportMargins()).size();
        const bool verticalWanted = contents.height() > room.height();
        const bool horizontalWanted =
            contents.width() >
            (verticalWanted ? room.width() - verticalScrollBar()->width() : room.width());
        // With room for 300 by 100, a vertical bar 15 wide and contents 200 high, the vertical bar
        // is wanted and 285 remain for the rows. Rows 280 wide fit, and the horizontal range
        // becomes 0; rows 290 wide do not, and the bar gets its range.
        if (bothAsNeeded && !horizontalWanted)
            horizontal->setRange(0, 0);
        else
            horizontal->setRange(0, laidOut.horizontalMaximum());

        // Scrolled a row at a time; a page is the rows that fit whole.
        QScrollBar* vertical = verticalScrollBar();
        vertical->setSingleStep(1);
        vertical->setPageStep(laidOut.pageRows());
        vertical->setRange(0, laidOut.verticalMaximum());
    }
    QAbstractItemView::updateGeometries();
    // Shows or hides the scroll bars and sizes the viewport now, as QListView does, rather than
    // when the event loop next runs: a scrollTo() right after a reset then scrolls within the
    // range the rows will have.
    setViewportMargins(viewportMargins());
}

void UniformListView::paintEvent(QPaintEvent* event)
{
    if (!itemDelegate())
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QPainter painter(viewport());
    const ListLayout laidOut = layout();
    // The exposed rectangle is shifted into contents coordinates, and only the rows that meet it
    // are painted. Both ends are included.
    const auto [first, last] =
        laidOut.rowsMeeting(event->rect().translated(horizontalOffset(), verticalOffset()));
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    // One option serves all the rows, so the state common to them is kept here and put back at the
    // start of each turn. Otherwise a selected or focused row would pass its flags on to the rows
    // after it.
    const QStyle::State state = option.state;
    const bool enabled = state & QStyle::State_Enabled;
    const int widest = std::max(viewport()->width(), laidOut.contentsExtent().width());
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = indexOfRow(row);
        option.rect = visualRect(index);
        option.rect.setWidth(std::min(widest, option.rect.width()));
        option.state = state;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (enabled) {
            const bool itemEnabled = model()->flags(index) & Qt::ItemIsEnabled;
            if (!itemEnabled)
                option.state &= ~QStyle::State_Enabled;
            // Set for enabled rows too, because the palette is shared between turns and would
            // otherwise stay on the group of the last disabled row.
            option.palette.setCurrentColorGroup(itemEnabled ? QPalette::Normal
                                                            : QPalette::Disabled);
        }
        if (focus && current == index) {
            option.state |= QStyle::State_HasFocus;
            if (this->state() == EditingState)
                option.state |= QStyle::State_Editing;
        }
        option.state.setFlag(QStyle::State_MouseOver, index == m_hover);
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

bool UniformListView::viewportEvent(QEvent* event)
{
    // The row under the mouse, tracked as the base class tracks its own.
    switch (event->type()) {
    case QEvent::HoverMove:
    case QEvent::HoverEnter:
        // Kept for paintEvent(), which marks this row as under the mouse. The event still goes on
        // to the base class, which asks for the repaint when the row changes.
        m_hover = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        m_hover = QModelIndex();
        break;
    case QEvent::ToolTip:
        // Not passed on: the base class would let the delegate show a tooltip of its own instead
        // of the one composed here.
        showToolTip(static_cast<QHelpEvent*>(event));
        return true;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

// The title and the verdict's text on two lines. If one is empty the other stands alone without a
// line break, and if both are, so is the result.
QString UniformListView::descriptionOf(const QModelIndex& index)
{
    const QString title = index.data(TitleRole).toString();
    const QVariant verdict = index.data(VerdictRole);
    const QString told = verdict.isValid() ? verdict.value<MachineVerdict>().text : QString();
    if (title.isEmpty() || told.isEmpty())
        return title.isEmpty() ? told : title;
    return title + u'\n' + told;
}

QString UniformListView::toolTipOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    QStringList lines;
    const QAbstractItemDelegate* delegate = itemDelegateForIndex(index);
    if (delegate) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QRect row = visualRect(index);
        const int needed = delegate->sizeHint(option, index).width();
        // The name is told only where the view cuts it off. In a viewport 200 wide, a row at 0
        // that needs 250 gets its name as the first line, as does one scrolled to -30. The row's
        // own size hint is used, since the shared row width may come from a longer name.
        if (row.left() < 0 || row.left() + needed > viewport()->width())
            lines.append(index.data(Qt::DisplayRole).toString());
    }
    const QString given = descriptionOf(index);
    if (!given.isEmpty())
        lines.append(given);
    return lines.join(u'\n');
}

void UniformListView::showToolTip(QHelpEvent* event)
{
    showToolTipOf(indexAt(event->pos()), event->globalPos());
}

// The mouse, the focus timer and dataChanged() all show their tooltip through here, so the row,
// place and text remembered are those of the last one shown. With nothing to tell, the open
// tooltip is hidden and the row forgotten.
void UniformListView::showToolTipOf(const QModelIndex& index, const QPoint& globalPos)
{
    const QString tip = toolTipMarkup(index);
    if (tip.isEmpty()) {
        QToolTip::hideText();
        m_tipRow = QModelIndex();
        return;
    }
    // Given the row's rectangle, QToolTip hides the text once the mouse leaves that row.
    QToolTip::showText(globalPos, tip, viewport(), visualRect(index));
    m_tipRow = index;
    m_tipPlace = globalPos;
    m_tipText = tip;
}

// The application has a single tooltip, which any widget may have taken over since. Comparing the
// text tells whether the one showing is still this view's.
bool UniformListView::showsToolTip() const
{
    return m_tipRow.isValid() && QToolTip::isVisible() && QToolTip::text() == m_tipText;
}

// Also cancels a tooltip still waiting for its rest. showsToolTip() reads m_tipRow, so the row is
// cleared after it is asked; another widget's tooltip stays open.
void UniformListView::closeToolTip()
{
    m_rest->stop();
    if (showsToolTip())
        QToolTip::hideText();
    m_tipRow = QModelIndex();
}

void UniformListView::showFocusToolTip()
{
    // Only where keys would go: not under another window, a drop-down's list or a message box.
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !hasFocus() || !isActiveWindow() ||
        QApplication::activePopupWidget() ||
        (QApplication::activeModalWidget() && QApplication::activeModalWidget() != window()))
        return;
    // A current row that is scrolled out of view shows no tooltip.
    const QRect row = visualRect(current).intersected(viewport()->rect());
    if (row.isEmpty())
        return;
    // Where the mouse would rest to show it: on the row's visible start.
    showToolTipOf(current, viewport()->mapToGlobal(QPoint(row.left(), row.center().y())));
}

bool UniformListView::event(QEvent* event)
{
    // Any key closes the tooltip, one the window takes as a shortcut too.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        closeToolTip();
    // Comes after the closing, which stops the rest timer: the key handled here may move the
    // current row, and currentChanged() then starts the timer. The other way round, that timer
    // would be stopped at once.
    return QListView::event(event);
}

void UniformListView::keyPressEvent(QKeyEvent* event)
{
    // Set just while the base class handles the key, so that currentChanged() can tell a move by
    // key from one by mouse or by the program, which starts no rest.
    m_keyed = true;
    QListView::keyPressEvent(event);
    m_keyed = false;
}

void UniformListView::focusOutEvent(QFocusEvent* event)
{
    closeToolTip();
    QListView::focusOutEvent(event);
}

void UniformListView::hideEvent(QHideEvent* event)
{
    closeToolTip();
    QListView::hideEvent(event);
}

void UniformListView::changeEvent(QEvent* event)
{
    // The event comes when the window gains activation as well as when it loses it; only the loss
    // closes the tooltip.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        closeToolTip();
    QListView::changeEvent(event);
}

void UniformListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles)
{
    QListView::dataChanged(topLeft, bottomRight, roles);
    // An open tooltip tells what its row holds now: a title, verdict or picture that has come in.
    const bool told = roles.isEmpty() || roles.contains(TitleRole) || roles.contains(VerdictRole) ||
                      roles.contains(Qt::DisplayRole) || roles.contains(PictureRole);
    // An empty list of roles means that anything may have changed. Rows outside the changed range
    // leave the tooltip alone.
    if (!told || !showsToolTip() || m_tipRow.parent() != topLeft.parent() ||
        m_tipRow.row() < topLeft.row() || m_tipRow.row() > bottomRight.row())
        return;
    // The text is replaced only if it differs, at the place where it was first shown. If nothing
    // is left to tell, showToolTipOf() hides it.
    if (toolTipMarkup(m_tipRow) != m_tipText)
        showToolTipOf(m_tipRow, m_tipPlace);
}

// Three results: nothing when there is no text, even if the row has a picture; the text alone when
// there is no picture; otherwise a table with the picture beside the text.
QString UniformListView::toolTipMarkup(const QModelIndex& index) const
{
    const QString tip = toolTipOf(index);
    if (tip.isEmpty())
        return {};
    const QImage picture = index.data(PictureRole).value<QImage>();
    if (picture.isNull()) {
        // A name is shown as it is, whatever markup it seems to hold.
        return Qt::mightBeRichText(tip) ? Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal) : tip;
    }
    // Encoded once for each picture, unchanged ones being the same image, however often its row's
    // tooltip opens; stored, not compressed, which is quickest.
    if (picture.cacheKey() != m_encodedPicture) {
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG", 100);
        // The key and the encoded text are set together and hold one picture, the last one
        // encoded. A changed image has another cache key and so is encoded again.
        m_encodedPicture = picture.cacheKey();
        m_encoded = QString::fromLatin1(encoded.toBase64());
    }
    // In device pixels, drawn in window pixels: sharp at any scale.
    const QSizeF size = picture.deviceIndependentSize();
    // All four arguments go into one arg() call, which fills the places in a single pass: a name
    // that contains "%2" is kept as it is, where chained calls would replace it. The size is in
    // window pixels, so a picture of 200 by 100 at a ratio of 2 is drawn 100 by 50.
    return u"<table cellspacing=\"0\" cellpadding=\"0\"><tr><td valign=\"middle\">"
           u"<img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%3\"></td>"
           u"<td width=\"8\"></td><td valign=\"middle\">%4</td></tr></table>"_s.arg(
               m_encoded, QString::number(qRound(size.width())),
               QString::number(qRound(size.height())),
               Qt::convertFromPlainText(tip, Qt::WhiteSpacePre));
}

void UniformListView::scrollContentsBy(int dx, int dy)
{
    // QListView's own stops a pending automatic scroll and, with no layout, moves nothing.
    QListView::scrollContentsBy(dx, dy);
    const int count = rows();
    if (count == 0)
        return;
    // The vertical bar counts rows.
    const int value = std::clamp(verticalScrollBar()->value(), 0, count);
    // The change arrives as the old value less the new, so adding it gives the row scrolled from.
    // From row 5 to row 8 it is -3: with rows 20 high, (5 - 8) * 20 moves the contents by -60
    // pixels, upwards. Both ends are clamped because the rows may have become fewer in between.
    const int before = std::clamp(value + dy, 0, count);
    const int pixels = (before - value) * rowSize().height();
    QAbstractItemView::scrollContentsBy(isRightToLeft() ? -dx : dx, pixels);
}

// In a right-to-left layout the bar's value counts from the right end: with a maximum of 100,
// value 0 gives offset 100.
int UniformListView::horizontalOffset() const
{
    const QScrollBar* bar = horizontalScrollBar();
    return isRightToLeft() ? bar->maximum() - bar->value() : bar->value();
}

// Turns the row number the vertical bar holds into pixels.
int UniformListView::verticalOffset() const
{
    return layout().verticalOffset(verticalScrollBar()->value());
}

// Translates the action and leaves the choice of row to movedRow(), which asks about rows through
// the two functions below. With no current row it is given -1, and a negative answer becomes an
// invalid index. The modifiers play no part.
QModelIndex UniformListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    ensureLaidOut();
    // Stricter than the function after it: a disabled row is shown but cannot be moved to.
    const auto selectable = [this](int row) {
        const QModelIndex index = indexOfRow(row);
        return !isIndexHidden(index) && (model()->flags(index) & Qt::ItemIsEnabled);
    };
    const auto shown = [this](int row) {
        return !isIndexHidden(indexOfRow(row));
    };
    // Left and Right have no column to go to.
    const RowMove move = cursorAction == MoveUp || cursorAction == MovePrevious ? RowMove::Up
                         : cursorAction == MoveDown || cursorAction == MoveNext ? RowMove::Down
                         : cursorAction == MovePageUp                           ? RowMove::PageUp
                         : cursorAction == MovePageDown                         ? RowMove::PageDown
                         : cursorAction == MoveHome                             ? RowMove::Home
                         : cursorAction == MoveEnd                              ? RowMove::End
                                                                                : RowMove::Stay;
    const int row = movedRow(layout(), move, currentIndex().row(), selectable, shown);
    return row < 0 ? QModelIndex() : indexOfRow(row);
}

// Takes a rectangle in viewport coordinates in one of three ways: as a click, as a dragged
// rectangle, or as a span between two corners. Disabled rows are left out in all three.
void UniformListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    ensureLaidOut();
    QItemSelection selection;
    const QPoint offset(horizontalOffset(), verticalOffset());
    const ListLayout laidOut = layout();
    const auto rowAt = [&](const QPoint& point) {
        return laidOut.rowAt(point + offset);
    };
    const auto enabled = [&](int row) {
        return bool(model()->flags(indexOfRow(row)) & Qt::ItemIsEnabled);
    };
    if (rect.width() == 1 && rect.height() == 1) {
        // A click selects the row under it.
        const int row = rowAt(rect.topLeft());
        if (row >= 0 && enabled(row))
            selection.select(indexOfRow(row), indexOfRow(row));
    } else if (state() == DragSelectingState) {
        // The rectangle goes from where the drag began, up or down.
        const auto [first, last] = laidOut.rowsMeeting(rect.normalized().translated(offset));
        for (int row = first; row <= last; ++row) {
            if (enabled(row))
                selection.select(indexOfRow(row), indexOfRow(row));
        }
    } else {
        // The rows from the one at one corner to the one at the other.
        const int top = rowAt(rect.topLeft());
        const int bottom = rowAt(rect.bottomRight());
        if (top >= 0 && bottom >= 0 && enabled(top) && enabled(bottom)) {
            // The rectangle is not normalized, so the first corner may be the lower one. From row
            // 7 to row 3 with row 5 disabled, rows 3, 4, 6 and 7 are selected. If either corner is
            // on no row or on a disabled one, none are.
            for (int row = std::min(top, bottom); row <= std::max(top, bottom); ++row) {
                if (enabled(row))
                    selection.select(indexOfRow(row), indexOfRow(row));
            }
        }
    }
    // Called with an empty selection too, so that a click beside the rows still clears the old
    // selection when the command says so.
    selectionModel()->select(selection, command);
}

QRegion UniformListView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const QRect viewportRect = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.topLeft().parent() != rootIndex())
            continue;
        // The rows of a range follow one another, so one rectangle from the top of the first to
        // the bottom of the last covers them without visiting those between.
        const QRect rect(visualRect(indexOfRow(range.top())).topLeft(),
                         visualRect(indexOfRow(range.bottom())).bottomRight());
        if (viewportRect.intersects(rect))
            region += rect;
    }
    return region;
}

void UniformListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Each move by a key starts the rest again.
    if (m_keyed && current.isValid())
        m_rest->start();
    // Screen readers are told the row number as the child, and only while the view has the focus.
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
    // QListView's version is passed over, as it sends a focus event of its own and the move would
    // be announced twice.
    QAbstractItemView::currentChanged(current, previous);
}

void UniformListView::selectionChanged(const QItemSelection& selected,
                                       const QItemSelection& deselected)
{
    if (QAccessible::isActive()) {
        // One row is announced for each side, the first of those selected and of those deselected;
        // value(0) gives an invalid index when there is none.
        const QModelIndex added = selected.indexes().value(0);
        if (added.isValid()) {
            QAccessibleEvent event(this, QAccessible::SelectionAdd);
            event.setChild(added.row());
            QAccessible::updateAccessibility(&event);
        }
        const QModelIndex removed = deselected.indexes().value(0);
        if (removed.isValid()) {
            QAccessibleEvent event(this, QAccessible::SelectionRemove);
            event.setChild(removed.row());
            QAccessible::updateAccessibility(&event);
        }
    }
    QAbstractItemView::selectionChanged(selected, deselected);
}

} // namespace zendrix
