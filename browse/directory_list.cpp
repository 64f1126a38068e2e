#include "browse/directory_list.h"

#include <QDir>

namespace zendrix {

DirectoryList::DirectoryList(QWidget* parent) : QListWidget(parent), m_path(QDir::currentPath())
{
    addItem(m_path);
}

QString DirectoryList::path() const
{
    return m_path;
}

void DirectoryList::setPath(const QString& path)
{
    if (path == m_path)
        return;
    m_path = path;
    clear();
    addItem(m_path);
    emit changed();
}

} // namespace zendrix
