// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/file_list.h"

#include "names/machine_titles.h"
#include "names/name_codec.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>

namespace zendrix {

// The rows of a file list, straight from the folder's packed names. Hand-written because a
// QStringListModel holds a QString for every name, read or not: about four times the memory,
// and a million allocations to make and free on each open.
class FileNamesModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    const NameList& names() const { return m_contents->files; }

    void show(std::shared_ptr<const FolderContents> contents)
    {
        beginResetModel();
        m_contents = std::move(contents);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(names().size());
    }

    // The view asks for the index of every row when it lays the rows out; the base class's
    // checks cost more than the rest of that layout.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override
    {
        const bool exists = row >= 0 && row < names().size() && column == 0 && !parent.isValid();
        return exists ? createIndex(row, 0) : QModelIndex();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= names().size())
            return {};
        if (role == Qt::DisplayRole)
            return displayName(names().nameAt(index.row()));
        if (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole)
            return titleOf(index.row());
        return {};
    }

    void showTitles(std::shared_ptr<const MachineTitles> titles)
    {
        m_titles = std::move(titles);
        if (!names().isEmpty())
            emit dataChanged(index(0), index(int(names().size()) - 1),
                             {Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
    }

private:
    // Asked only for a row the pointer rests on or a screen reader reads, never for every row.
    QVariant titleOf(qsizetype row) const
    {
        if (!m_titles)
            return {};
        QByteArrayView machine = names().bytesAt(row);
        const qsizetype dot = machine.lastIndexOf('.');
        if (dot >= 0)
            machine = machine.first(dot);
        const QString title = m_titles->titleOf(machine);
        return title.isEmpty() ? QVariant() : QVariant(title);
    }

    std::shared_ptr<const FolderContents> m_contents = std::make_shared<const FolderContents>();
    std::shared_ptr<const MachineTitles> m_titles;
};

FileList::FileList(QWidget* parent) : QListView(parent), m_names(new FileNamesModel(this))
{
    setModel(m_names);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAccessibleName(tr("Files"));
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FileList::selectedFileChanged);
}

QString FileList::folder() const
{
    return m_folder;
}

void FileList::showFolder(const ShownFolder& shown)
{
    const QByteArray kept = shown.path == m_folder ? encodeName(selectedFileName()) : QByteArray();
    const bool wasSelected = !selectedFileName().isEmpty();
    m_folder = shown.path;
    // A new list of names resets the model, which also clears the selection, silently.
    m_names->show(shown.reading.contents);
    const qsizetype row = kept.isEmpty() ? -1 : m_names->names().rowOf(kept);
    if (row < 0) {
        if (wasSelected)
            emit selectedFileChanged();
        scrollToTop();
        return;
    }
    const QModelIndex selected = m_names->index(int(row));
    setCurrentIndex(selected);
    scrollTo(selected);
}

bool FileList::setFolder(const QString& folder)
{
    const ShownFolder shown{folder, zendrix::readFolder(folder)};
    showFolder(shown);
    if (!shown.reading.succeeded())
        emit readFailed(folder, shown.reading.failure);
    return shown.reading.succeeded();
}

QString FileList::selectedFileName() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : m_names->names().nameAt(selected.front().row());
}

void FileList::setMachineTitles(std::shared_ptr<const MachineTitles> titles)
{
    m_names->showTitles(std::move(titles));
}

QStringList FileList::fileNames() const
{
    QStringList names;
    for (qsizetype row = 0; row < m_names->names().size(); ++row)
        names.append(m_names->names().nameAt(row));
    return names;
}

} // namespace zendrix
