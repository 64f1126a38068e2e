// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/folder_chain_model.h"

#include "browse/type_ahead.h"
#include "names/name_codec.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zendrix {

// Lays one path and its subfolders out as a single flat list. Rows below m_chain.size() come from
// the chain, and later ones from the packed names, at the row less the chain's length; rowOf(),
// match() and data() all split at that boundary. show() replaces both parts within one reset, so
// they always belong to the same folder. On /usr/share, rows 0 to 2 are /, usr and share, and the
// first subfolder is row 3.
FolderChainModel::FolderChainModel(QIcon openFolder, QIcon closedFolder, QObject* parent)
    : QAbstractListModel(parent), m_openFolder(std::move(openFolder)),
      m_closedFolder(std::move(closedFolder))
{}

int FolderChainModel::rowOf(const QString& path) const
{
    for (qsizetype row = 0; row < m_chain.size(); ++row)
        if (m_chain[row].path == path)
            return int(row);
    // A path outside the chain can only be listed as a direct subfolder of the folder shown; one
    // that is its own parent is no subfolder.
    const QString parent = parentFolder(path);
    if (parent != m_shown.path || path == parent)
        return -1;
    const qsizetype found = subfolders().rowOf(encodeName(path.sliced(path.lastIndexOf(u'/') + 1)));
    return found < 0 ? -1 : int(m_chain.size() + found);
}

void FolderChainModel::show(const ShownFolder& shown)
{
    beginResetModel();
    m_shown = shown;
    m_chain.clear();
    // The path's folders by their names, as text: a name's bytes need not be UTF-8.
    if (!shown.path.isEmpty()) {
        // Walks up from the path, prepending, so that the root ends up first. The root has nothing
        // after its slash and is named by its path. Only "/" ends the walk, so a path that is not
        // empty must be absolute.
        for (QString folder = shown.path;; folder = parentFolder(folder)) {
            const QString name = folder.sliced(folder.lastIndexOf(u'/') + 1);
            m_chain.prepend({name.isEmpty() ? folder : name, folder});
            if (folder == u"/"_s)
                break;
        }
    }
    endResetModel();
}

QModelIndexList FolderChainModel::match(const QModelIndex& start, int role, const QVariant& value,
                                        int hits, Qt::MatchFlags flags) const
{
    if (!isTypeAhead(start, role, hits, flags) || start.model() != this)
        return QAbstractListModel::match(start, role, value, hits, flags);
    const QString text = value.toString();
    const Qt::CaseSensitivity sensitivity =
        flags.testFlag(Qt::MatchCaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const qsizetype chain = m_chain.size();
    // The rows from `first` to `end`: the chain's one by one, the subfolders' by their names.
    const auto search = [&](qsizetype first, qsizetype end) -> qsizetype {
        for (qsizetype row = first; row < std::min(end, chain); ++row) {
            if (displayName(m_chain[row].name).startsWith(text, sensitivity))
                return row;
        }
        // The range ends inside the chain, so no subfolder belongs to it.
        if (end <= chain)
            return -1;
        // A search that starts in the chain takes the subfolders from their first: with a chain of
        // 3, `first` 1 gives 0 and `first` 5 gives 2.
        const qsizetype found = subfolders().firstStartingWith(
            text, std::max<qsizetype>(first - chain, 0), false, sensitivity);
        // The names are searched to their end, whatever `end` is, so a match at or past it is
        // dropped here.
        return found >= 0 && found < end - chain ? chain + found : -1;
    };
    const qsizetype from = start.row();
    qsizetype found = search(from, rowCount());
    // The second pass covers just the rows before the start, so none is searched twice.
    if (found < 0 && flags.testFlag(Qt::MatchWrap))
        found = search(0, from);
    return found < 0 ? QModelIndexList() : QModelIndexList{index(int(found))};
}

int FolderChainModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_chain.size() + subfolders().size());
}

QVariant FolderChainModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() >= rowCount())
        return {};
    const qsizetype row = index.row();
    const bool inChain = row < m_chain.size();
    switch (role) {
    case Qt::DisplayRole:
        return displayName(inChain ? m_chain[row].name : subfolders().nameAt(row - m_chain.size()));
    case Qt::DecorationRole:
        return inChain ? m_openFolder : m_closedFolder;
    case PathRole:
        if (inChain)
            return m_chain[row].path;
        // The root already ends in a slash; another would give "//usr".
        return (m_shown.path == u"/"_s ? m_shown.path : m_shown.path + u'/') +
               subfolders().nameAt(row - m_chain.size());
    case DepthRole:
        // A folder of the chain is as deep as its row; the subfolders all share the chain's
        // length, one step below the path.
        return int(std::min(row, m_chain.size()));
    default:
        return {};
    }
}

} // namespace zendrix
