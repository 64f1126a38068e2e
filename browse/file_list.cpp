#include "browse/file_list.h"

#include <QDir>

namespace zendrix {

FileList::FileList(QWidget* parent) : QListWidget(parent)
{
    setFolder(QDir::currentPath());
}

QString FileList::folder() const
{
    return m_folder;
}

void FileList::setFolder(const QString& folder)
{
    m_folder = folder;
    clear();
    addItems(QDir(folder).entryList(QDir::Files));
}

QString FileList::selectedFileName() const
{
    const auto items = selectedItems();
    return items.isEmpty() ? QString() : items.front()->text();
}

} // namespace zendrix
