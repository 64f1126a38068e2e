// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browse/folder_reading.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QList>

namespace zendrix {

// The rows of a directory list: the ancestors of its path from the root down, the path itself,
// then its subfolders in natural order, straight from the folder's packed names. Rows show the
// names' display form (names/name_codec.h), the chain with the open folder's picture and the
// subfolders with the closed one's.
class FolderChainModel : public QAbstractListModel
{
public:
    // What the rows hold besides their text and picture.
    enum Role
    {
        PathRole = Qt::UserRole, // the folder the row opens, by its real names
        DepthRole,               // how far it is indented: 0 for the root
    };

    FolderChainModel(QIcon openFolder, QIcon closedFolder, QObject* parent = nullptr);

    const ShownFolder& shown() const { return m_shown; }
    // The row of the path itself; -1 on no path.
    int pathRow() const { return int(m_chain.size()) - 1; }

    // The row that opens `path`; -1 when there is none.
    int rowOf(const QString& path) const;

    // Shows a folder already read, in a reset.
    void show(const ShownFolder& shown);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // As QAbstractItemModel's, but a view's type-ahead looks through the subfolders' names
    // themselves (type_ahead.h).
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override;

private:
    struct Folder
    {
        QString name;
        QString path;
    };

    const NameList& subfolders() const { return m_shown.reading.contents->folders; }

    QIcon m_openFolder;
    QIcon m_closedFolder;
    ShownFolder m_shown;
    QList<Folder> m_chain;
};

} // namespace zendrix
