// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QListView>

class QTimer;

namespace zendrix {

struct ListLayout;

// A QListView for lists of a million rows of one height: it places each row by arithmetic
// instead of laying out every row when the model resets, which QListView does even with
// uniform item sizes, and keeps no per-row data: the arithmetic is its layout's (list_layout.h). It
// looks and behaves as a QListView in list mode with uniform item sizes, top to bottom, without
// wrapping, scrolled per item, the row size being that of the last row, as wide as the wider of it
// and widestRow(): the same geometry, scroll bars, painting, keys, mouse and accessibility (a
// QListView to screen readers, one item per row). A row whose text is cut (by the list's edge, or
// scrolled off) has its whole text as the first line of its tooltip, above the row's description
// (descriptionOf(), from its TitleRole and VerdictRole). A row whose PictureRole is a picture
// shows it beside the tooltip's text.
//
// What a hover shows, the focus shows: once the current row, moved by a key, rests for
// focusToolTipRestMs, its tooltip opens beside it, as long as the list has the focus in the
// active window with no other window over it. The next key closes it, as do the list's loss of
// the focus, the window's of its activation, and closeToolTip(). A tooltip of the list that is
// open, from the mouse or the focus, follows its row's data (its text and picture) as it changes.
class UniformListView : public QListView
{
    Q_OBJECT

public:
    // A QImage, at its device pixel ratio, that a row's tooltip shows beside its text.
    static constexpr int PictureRole = Qt::UserRole + 1;
    // A QString: the title of the row's machine (machines/machine_titles.h).
    static constexpr int TitleRole = Qt::UserRole + 2;
    // A MachineVerdict (machines/machine_verdicts.h): what the audit says of the row's machine.
    static constexpr int VerdictRole = Qt::UserRole + 3;
    static constexpr int focusToolTipRestMs = 600;

    // What a row's tooltip and accessible description (Qt::AccessibleDescriptionRole) tell of it:
    // its TitleRole and, on the line after it (or alone), its VerdictRole's text; empty for
    // neither.
    static QString descriptionOf(const QModelIndex& index);

    explicit UniformListView(QWidget* parent = nullptr);

    // Closes the list's tooltip, open or waiting for the current row to rest.
    void closeToolTip();

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;
    void reset() override;

protected:
    // The row likely to be the widest, measured besides the last one for the rows' width, as a
    // QListView without uniform sizes measures every row; none unless a list knows it.
    virtual QModelIndex widestRow() const { return {}; }

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = {}) override;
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

private:
    int rows() const;
    QModelIndex indexOfRow(int row) const;
    QSize rowSize() const;
    // Runs a layout the model asked for, before the geometry is read.
    void ensureLaidOut() const;
    // Where the rows are now (list_layout.h).
    ListLayout layout() const;
    // The tooltip of a row: its whole text when it is cut, then its description.
    QString toolTipOf(const QModelIndex& index) const;
    void showToolTip(QHelpEvent* event);
    // Shows the tooltip of `index` at `globalPos`, or none when it has none.
    void showToolTipOf(const QModelIndex& index, const QPoint& globalPos);
    void showFocusToolTip();
    // Whether the tooltip open is the one this list showed last.
    bool showsToolTip() const;
    // The tooltip as shown: its text, with the row's picture beside it when it has one.
    QString toolTipMarkup(const QModelIndex& index) const;

    mutable QSize m_rowSize;
    QPersistentModelIndex m_hover;
    // The current row's rest, after a key moved it, before its tooltip opens.
    QTimer* m_rest;
    // Whether a key is being handled, which a change of the current row then comes from.
    bool m_keyed = false;
    // The tooltip shown last: its row, place and text.
    QPersistentModelIndex m_tipRow;
    QPoint m_tipPlace;
    QString m_tipText;
    // The last picture encoded for a tooltip (QImage::cacheKey()) and its PNG in base 64.
    mutable qint64 m_encodedPicture = 0;
    mutable QString m_encoded;
};

} // namespace zendrix
