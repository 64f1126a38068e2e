// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/file_list.h"

#include "names/name_codec.h"

#include <QAbstractListModel>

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
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= names().size())
            return {};
        return displayName(names().nameAt(index.row()));
    }

private:
    std::shared_ptr<const FolderContents> m_contents = std::make_shared<const FolderContents>();
};

FileList::FileList(QWidget* parent) : UniformListView(parent), m_names(new FileNamesModel(this))
{
    setModel(m_names);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAccessibleName(tr("Files"));
}

QString FileList::folder() const
{
    return m_folder;
}

void FileList::showFolder(const ShownFolder& shown)
{
    const QByteArray kept = shown.path == m_folder ? encodeName(selectedFileName()) : QByteArray();
    m_folder = shown.path;
    // A new list of names resets the model, which also clears the selection.
    m_names->show(shown.reading.contents);
    const qsizetype row = kept.isEmpty() ? -1 : m_names->names().rowOf(kept);
    if (row < 0) {
        scrollToTop();
        return;
    }
    const QModelIndex selected = m_names->index(int(row));
    setCurrentIndex(selected);
    scrollTo(selected);
}

QString FileList::selectedFileName() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : m_names->names().nameAt(selected.front().row());
}

QStringList FileList::fileNames() const
{
    QStringList names;
    for (qsizetype row = 0; row < m_names->names().size(); ++row)
        names.append(m_names->names().nameAt(row));
    return names;
}

} // namespace zendrix
