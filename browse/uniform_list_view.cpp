// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/uniform_list_view.h"

#include <QAccessible>
#include <QEvent>
#include <QHoverEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace zendrix {

// Every function below gives the answer QListView gives in that mode, computed from the row
// size alone where QListView looks it up in its layout of every row.

UniformListView::UniformListView(QWidget* parent) : QListView(parent)
{
    setUniformItemSizes(true);
    setVerticalScrollMode(ScrollPerItem);
}

void UniformListView::reset()
{
    m_rowSize = QSize();
    QListView::reset();
}

int UniformListView::rows() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

QModelIndex UniformListView::indexOfRow(int row) const
{
    return model()->index(row, modelColumn(), rootIndex());
}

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
    }
    return m_rowSize;
}

QSize UniformListView::contentsExtent() const
{
    return rows() > 0 ? QSize(rowSize().width(), rows() * rowSize().height()) : QSize();
}

QRect UniformListView::contentsRectOfRow(int row) const
{
    const int height = rowSize().height();
    return QRect(0, row * height, std::max(rowSize().width(), viewport()->width()), height);
}

std::pair<int, int> UniformListView::rowsMeeting(const QRect& area) const
{
    const int count = rows();
    const int height = rowSize().height();
    if (count == 0 || area.right() < 0 || area.top() > count * height || area.bottom() < 0)
        return {0, -1};
    if (height <= 0)
        return {0, count - 1};
    const int first = area.top() <= 0 ? 0 : std::min(area.top() / height, count - 1);
    const int last = std::min(area.bottom() / height, count - 1);
    return {first, last};
}

void UniformListView::ensureLaidOut() const
{
    const_cast<UniformListView*>(this)->executeDelayedItemsLayout();
}

QRect UniformListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() ||
        index.column() != modelColumn() || isIndexHidden(index) || index.row() >= rows())
        return {};
    ensureLaidOut();
    return contentsRectOfRow(index.row()).translated(-horizontalOffset(), -verticalOffset());
}

void UniformListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (index.parent() != rootIndex() || index.column() != modelColumn())
        return;
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    const QRect area = viewport()->rect();
    if (hint == EnsureVisible && area.contains(rect)) {
        viewport()->update(rect);
        return;
    }
    if (hint == EnsureVisible) {
        if (rect.top() < area.top())
            hint = PositionAtTop;
        else if (rect.bottom() > area.bottom())
            hint = PositionAtBottom;
        else
            return;
    }
    // How many rows up to this one fit into the viewport.
    const int row = index.row();
    const int height = std::max(rowSize().height(), 1);
    const int fitting = std::clamp(area.height() / height, 1, row + 1);
    int value = row;
    if (hint == PositionAtBottom)
        value = row - fitting + 1;
    else if (hint == PositionAtCenter)
        value = row - fitting / 2;
    verticalScrollBar()->setValue(value);
}

QModelIndex UniformListView::indexAt(const QPoint& point) const
{
    ensureLaidOut();
    const QRect area(point.x() + horizontalOffset(), point.y() + verticalOffset(), 1, 1);
    const auto [first, last] = rowsMeeting(area);
    if (last < first)
        return {};
    const QModelIndex index = indexOfRow(last);
    return visualRect(index).contains(point) ? index : QModelIndex();
}

void UniformListView::doItemsLayout()
{
    // Showing the scroll bars resizes the view, which must not lay it out again.
    const State previous = state();
    setState(ExpandingState);
    m_rowSize = QSize();
    QAbstractItemView::doItemsLayout();
    setState(previous);
}

void UniformListView::updateGeometries()
{
    const int count = rows();
    if (geometry().isEmpty() || count <= 0 || model()->columnCount(rootIndex()) <= 0) {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
    } else {
        const QSize contents = contentsExtent();
        QScrollBar* horizontal = horizontalScrollBar();
        horizontal->setSingleStep(rowSize().width());
        horizontal->setPageStep(viewport()->width());
        // Both bars shown as needed could each make room for the other's need forever: the
        // horizontal one is left out when the rows would fit beside a vertical one.
        const bool bothAsNeeded = verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
                                  horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
        const QSize room = contentsRect().marginsRemoved(viewportMargins()).size();
        const bool verticalWanted = contents.height() > room.height();
        const bool horizontalWanted =
            contents.width() >
            (verticalWanted ? room.width() - verticalScrollBar()->width() : room.width());
        if (bothAsNeeded && !horizontalWanted)
            horizontal->setRange(0, 0);
        else
            horizontal->setRange(0, contents.width() - viewport()->width());

        // Scrolled a row at a time; a page is the rows that fit whole.
        const int height = rowSize().height();
        const int pageRows = contents.height() <= viewport()->height() ? count + 1
                             : height > 0 ? viewport()->height() / height
                                          : 0;
        QScrollBar* vertical = verticalScrollBar();
        vertical->setSingleStep(1);
        vertical->setPageStep(pageRows);
        vertical->setRange(0, count - pageRows);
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
    const auto [first, last] =
        rowsMeeting(event->rect().translated(horizontalOffset(), verticalOffset()));
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QStyle::State state = option.state;
    const bool enabled = state & QStyle::State_Enabled;
    const int widest = std::max(viewport()->width(), contentsExtent().width());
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
        m_hover = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        m_hover = QModelIndex();
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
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
    const int before = std::clamp(value + dy, 0, count);
    const int pixels = (before - value) * rowSize().height();
    QAbstractItemView::scrollContentsBy(isRightToLeft() ? -dx : dx, pixels);
}

int UniformListView::horizontalOffset() const
{
    const QScrollBar* bar = horizontalScrollBar();
    return isRightToLeft() ? bar->maximum() - bar->value() : bar->value();
}

int UniformListView::verticalOffset() const
{
    if (rows() == 0)
        return verticalScrollBar()->value();
    const int value = verticalScrollBar()->value();
    return value > rows() + 1 ? 0 : value * rowSize().height();
}

QModelIndex UniformListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    ensureLaidOut();
    const int count = rows();
    const auto available = [&](int row) {
        return !isIndexHidden(indexOfRow(row)) &&
               (model()->flags(indexOfRow(row)) & Qt::ItemIsEnabled);
    };
    const auto availableBackward = [&](int row) {
        while (row >= 0 && !available(row))
            --row;
        return row;
    };
    const auto availableForward = [&](int row) {
        while (row < count && !available(row))
            ++row;
        return row >= count ? -1 : row;
    };
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        const int row = availableForward(0);
        return row < 0 ? QModelIndex() : indexOfRow(row);
    }
    if (cursorAction == MoveUp || cursorAction == MovePrevious) {
        const int row = availableBackward(current.row() - 1);
        return row < 0 ? current : indexOfRow(row);
    }
    if (cursorAction == MoveDown || cursorAction == MoveNext) {
        const int row = availableForward(current.row() + 1);
        return row < 0 ? current : indexOfRow(row);
    }

    const QRect initialRect = contentsRectOfRow(current.row());
    QRect rect = initialRect;
    if (rect.isEmpty())
        return indexOfRow(0);
    const QSize contents = contentsExtent();
    // The available rows that `area` meets, but the current one.
    const auto candidates = [&](const QRect& area) {
        std::vector<int> found;
        const auto [first, last] = rowsMeeting(area);
        for (int row = first; row <= last; ++row) {
            if (row != current.row() && available(row))
                found.push_back(row);
        }
        return found;
    };
    // Of `rows`, the one whose middle is nearest the current row's; the first of equals.
    const auto closest = [&](const std::vector<int>& rows) {
        int best = -1;
        int shortest = INT_MAX;
        for (const int row : rows) {
            const int distance =
                std::abs(contentsRectOfRow(row).center().y() - initialRect.center().y());
            if (distance < shortest) {
                shortest = distance;
                best = row;
            }
        }
        return best < 0 ? QModelIndex() : indexOfRow(best);
    };
    const auto meetingAll = [&](const QRect& area) {
        std::vector<int> found;
        const auto [first, last] = rowsMeeting(area);
        for (int row = first; row <= last; ++row) {
            if (!isIndexHidden(indexOfRow(row)))
                found.push_back(row);
        }
        return found;
    };
    const int viewportHeight = viewport()->height();
    switch (cursorAction) {
    case MoveLeft:
        for (std::vector<int> found; found.empty();) {
            rect.translate(-rect.width(), 0);
            if (rect.right() <= 0)
                return current;
            if (rect.left() < 0)
                rect.setLeft(0);
            found = candidates(rect);
            if (!found.empty())
                return closest(found);
        }
        return current;
    case MoveRight:
        for (std::vector<int> found; found.empty();) {
            rect.translate(rect.width(), 0);
            if (rect.left() >= contents.width())
                return current;
            if (rect.right() > contents.width())
                rect.setRight(contents.width());
            found = candidates(rect);
            if (!found.empty())
                return closest(found);
        }
        return current;
    case MovePageUp: {
        if (rect.height() >= viewportHeight)
            return moveCursor(MoveUp, modifiers);
        rect.moveTop(rect.top() - viewportHeight + 1);
        if (rect.top() < rect.height()) {
            rect.setTop(0);
            rect.setBottom(1);
        }
        QModelIndex found = current;
        std::vector<int> meeting;
        while (meeting.empty() ||
               contentsRectOfRow(found.row()).top() <=
                   contentsRectOfRow(current.row()).bottom() - viewport()->rect().height() ||
               rect.top() <= 0) {
            rect.translate(0, 1);
            if (rect.bottom() <= 0)
                return current;
            meeting = meetingAll(rect);
            found = closest(meeting);
            if (!found.isValid())
                found = current;
        }
        return found;
    }
    case MovePageDown: {
        if (rect.height() >= viewportHeight)
            return moveCursor(MoveDown, modifiers);
        rect.moveTop(rect.top() + viewportHeight - 1);
        if (rect.bottom() > contents.height() - rect.height()) {
            rect.setTop(contents.height() - 1);
            rect.setBottom(contents.height());
        }
        QModelIndex found = current;
        std::vector<int> meeting;
        while (meeting.empty() ||
               contentsRectOfRow(found.row()).bottom() >=
                   viewport()->rect().height() + contentsRectOfRow(current.row()).top() ||
               rect.bottom() > contents.height()) {
            rect.translate(0, -1);
            if (rect.top() >= contents.height())
                return current;
            meeting = meetingAll(rect);
            found = closest(meeting);
            if (!found.isValid())
                found = current;
        }
        return found;
    }
    case MoveHome:
        return indexOfRow(0);
    case MoveEnd:
        return indexOfRow(count - 1);
    default:
        return current;
    }
}

void UniformListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    ensureLaidOut();
    QItemSelection selection;
    const QPoint offset(horizontalOffset(), verticalOffset());
    const auto rowAt = [&](const QPoint& point) {
        const auto [first, last] = rowsMeeting(QRect(point + offset, QSize(1, 1)));
        return last >= first ? last : -1;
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
        const auto [first, last] = rowsMeeting(rect.normalized().translated(offset));
        for (int row = first; row <= last; ++row) {
            if (enabled(row))
                selection.select(indexOfRow(row), indexOfRow(row));
        }
    } else {
        // The rows from the one at one corner to the one at the other.
        const int top = rowAt(rect.topLeft());
        const int bottom = rowAt(rect.bottomRight());
        if (top >= 0 && bottom >= 0 && enabled(top) && enabled(bottom)) {
            for (int row = std::min(top, bottom); row <= std::max(top, bottom); ++row) {
                if (enabled(row))
                    selection.select(indexOfRow(row), indexOfRow(row));
            }
        }
    }
    selectionModel()->select(selection, command);
}

QRegion UniformListView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const QRect viewportRect = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.topLeft().parent() != rootIndex())
            continue;
        const QRect rect(visualRect(indexOfRow(range.top())).topLeft(),
                         visualRect(indexOfRow(range.bottom())).bottomRight());
        if (viewportRect.intersects(rect))
            region += rect;
    }
    return region;
}

void UniformListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
    QAbstractItemView::currentChanged(current, previous);
}

void UniformListView::selectionChanged(const QItemSelection& selected,
                                       const QItemSelection& deselected)
{
    if (QAccessible::isActive()) {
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
