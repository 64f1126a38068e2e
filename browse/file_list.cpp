// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/file_list.h"

#include "browse/file_names_model.h"
#include "browse/machine_pictures.h"
#include "names/name_codec.h"

#include <QScrollBar>

namespace zendrix {

// Shows one folder's files as a single-selection list whose rows come from a FileNamesModel.
// showFolder() takes contents already read, resets the model with them, then restores the
// selection by name and the scroll position by value. Lookups by name go through the model's names
// in encoded form, while callers pass and get a QString.
FileList::FileList(QWidget* parent) : UniformListView(parent), m_names(new FileNamesModel(this))
{
    setModel(m_names);
    m_names->setPictures(new MachinePictures(this));
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAccessibleName(tr("Files"));
    // Connected after setModel(), which gives the view a new selection model; an earlier
    // connection would stay with the old one.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FileList::selectedFileChanged);
}

QString FileList::folder() const
{
    return m_folder;
}

void FileList::showFolder(const ShownFolder& shown)
{
    const bool sameFolder = shown.path == m_folder;
    // Kept as a name, since rows shift: a file at row 4 moves to row 5 once another sorts before
    // it. Read here, before the reset clears the selection.
    const QByteArray kept = sameFolder ? encodeName(selectedFileName()) : QByteArray();
    const bool wasSelected = !selectedFileName().isEmpty();
    const int place = verticalScrollBar()->value();
    m_folder = shown.path;
    // A new list of names resets the model, which also clears the selection, silently.
    m_names->show(shown.reading.contents);
    // Laid out now, so that the place is set against the new rows.
    executeDelayedItemsLayout();
    const qsizetype row = kept.isEmpty() ? -1 : m_names->names().rowOf(kept);
    // Selecting the row raises selectedFileChanged() through the selection model. Otherwise the
    // loss is announced by hand, and only if there was a selection to lose.
    if (row >= 0)
        setCurrentIndex(m_names->index(int(row)));
    else if (wasSelected)
        emit selectedFileChanged();
    // Comes after setCurrentIndex(), which may itself scroll to the row.
    verticalScrollBar()->setValue(sameFolder ? place : 0);
    emit folderShown();
}

void FileList::selectFile(const QString& name)
{
    const qsizetype row = m_names->names().rowOf(encodeName(name));
    if (row >= 0)
        setCurrentIndex(m_names->index(int(row)));
}

QString FileList::selectedFileName() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : m_names->names().nameAt(selected.front().row());
}

void FileList::setMachineTitles(std::shared_ptr<const MachineTitles> titles)
{
    m_names->setMachineTitles(std::move(titles));
}

void FileList::setMachineVerdicts(std::shared_ptr<const MachineVerdicts> verdicts)
{
    m_names->setMachineVerdicts(std::move(verdicts));
}

std::shared_ptr<const FolderContents> FileList::contents() const
{
    return m_names->contents();
}

std::pair<qsizetype, qsizetype> FileList::rowsOnScreen() const
{
    const QRect shown = viewport()->rect();
    const QModelIndex first = indexAt(shown.topLeft());
    if (!first.isValid())
        return {0, -1};
    // Rows that end above the bottom edge leave no index there, so the last row stands in: 3 rows
    // in a view with room for 10 give {0, 2}.
    const QModelIndex last = indexAt(QPoint(shown.left(), shown.bottom()));
    return {first.row(), last.isValid() ? last.row() : m_names->rowCount() - 1};
}

QModelIndex FileList::widestRow() const
{
    return m_names->index(int(m_names->names().longestRow()));
}

QStringList FileList::fileNames() const
{
    QStringList names;
    for (qsizetype row = 0; row < m_names->names().size(); ++row)
        names.append(m_names->names().nameAt(row));
    return names;
}

} // namespace zendrix
