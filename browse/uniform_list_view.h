// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QListView>

namespace zendrix {

struct ListLayout;

// A QListView for lists of a million rows of one height: it places each row by arithmetic
// instead of laying out every row when the model resets, which QListView does even with
// uniform item sizes, and keeps no per-row data: the arithmetic is its layout's (list_layout.h). It
// looks and behaves as a QListView in list mode with uniform item sizes, top to bottom, without
// wrapping, scrolled per item, the row size being that of the last row, as wide as the wider of it
// and widestRow(): the same geometry, scroll bars, painting, keys, mouse and accessibility (a
// QListView to screen readers, one item per row). A row whose text is cut (by the list's edge, or
// scrolled off) has its whole text as the first line of its tooltip, above the model's tooltip.
// A row whose PictureRole is a picture shows it beside the tooltip's text; a tooltip shown
// follows the changes of its row's tooltip and picture.
class UniformListView : public QListView
{
public:
    // A QImage, at its device pixel ratio, that a row's tooltip shows beside its text.
    static constexpr int PictureRole = Qt::UserRole + 1;

    explicit UniformListView(QWidget* parent = nullptr);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;
    void reset() override;

protected:
    // The row likely to be the widest, measured besides the last one for the rows' width, as a
    // QListView without uniform sizes measures every row; none unless a list knows it.
    virtual QModelIndex widestRow() const { return {}; }

    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    int rows() const;
    QModelIndex indexOfRow(int row) const;
    QSize rowSize() const;
    // Runs a layout the model asked for, before the geometry is read.
    void ensureLaidOut() const;
    // Where the rows are now (list_layout.h).
    ListLayout layout() const;
    // The tooltip of a row: its whole text when it is cut, then the model's tooltip.
    QString toolTipOf(const QModelIndex& index) const;
    void showToolTip(QHelpEvent* event);
    // The tooltip as shown: its text, with the row's picture beside it when it has one.
    QString toolTipMarkup(const QModelIndex& index) const;

    mutable QSize m_rowSize;
    QPersistentModelIndex m_hover;
    // The row whose tooltip was shown last, where, and what it showed.
    QPersistentModelIndex m_toolTipRow;
    QPoint m_toolTipPlace;
    QString m_toolTipShown;
    // The last picture encoded for a tooltip (QImage::cacheKey()) and its PNG in base 64.
    mutable qint64 m_encodedPicture = 0;
    mutable QString m_encoded;
};

} // namespace zendrix
