// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/file_list.h"

#include "browse/file_names_model.h"
#include "names/name_codec.h"

namespace zendrix {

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

void FileList::setTitles(QHash<QString, QString> titles)
{
    m_names->setTitles(std::move(titles));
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
