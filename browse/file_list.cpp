#include "browse/file_list.h"

#include "browse/folder_reading.h"
#include "browse/natural_order.h"

#include <QDir>
#include <QStringListModel>

namespace zendrix {

FileList::FileList(QWidget* parent) : QListView(parent), m_names(new QStringListModel(this))
{
    setModel(m_names);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAccessibleName(tr("Files"));
    setFolder(QDir::currentPath());
}

QString FileList::folder() const
{
    return m_folder;
}

bool FileList::setFolder(const QString& folder)
{
    m_folder = folder;
    FolderReading reading = readFolder(folder, EntryKind::Files);
    sortNaturally(reading.names);
    // A new list of names resets the model, which also clears the selection.
    m_names->setStringList(reading.names);
    scrollToTop();
    if (!reading.succeeded())
        emit readFailed(folder, reading.failure);
    return reading.succeeded();
}

QString FileList::selectedFileName() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : selected.front().data().toString();
}

QStringList FileList::fileNames() const
{
    return m_names->stringList();
}

} // namespace zendrix
