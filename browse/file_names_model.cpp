// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/file_names_model.h"

#include "browse/machine_pictures.h"
#include "browse/type_ahead.h"
#include "browse/uniform_list_view.h"
#include "names/name_codec.h"

#include <QImage>

namespace zendrix {

// Answers a view's questions about a folder's files from shared, read-only data, working out each
// value when it is asked for. For the machine roles, data() takes a row's name bytes to a machine
// through machineOfRomFile() and looks that up in the titles, verdicts or pictures. New contents
// come in a reset, while new titles, new verdicts and changed pictures keep the rows and are
// announced through dataChanged().
void FileNamesModel::show(std::shared_ptr<const FolderContents> contents)
{
    beginResetModel();
    m_contents = std::move(contents);
    endResetModel();
}

void FileNamesModel::setPictures(MachinePictures* pictures)
{
    // The old source is cut off first, so that its changed() no longer refreshes rows that draw
    // from another.
    if (m_pictures)
        m_pictures->disconnect(this);
    m_pictures = pictures;
    if (!m_pictures)
        return;
    // The snapshot folder comes from the titles, so setMachineTitles() passes it on too, and the
    // two setters may be called in either order.
    m_pictures->setFolder(m_titles ? m_titles->snapshotFolder() : QString());
    connect(m_pictures, &MachinePictures::changed, this, [this] {
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1), {UniformListView::PictureRole});
    });
}

void FileNamesModel::setMachineTitles(std::shared_ptr<const MachineTitles> titles)
{
    m_titles = std::move(titles);
    if (m_pictures)
        m_pictures->setFolder(m_titles ? m_titles->snapshotFolder() : QString());
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1),
                         {UniformListView::TitleRole, Qt::AccessibleDescriptionRole});
}

void FileNamesModel::setMachineVerdicts(std::shared_ptr<const MachineVerdicts> verdicts)
{
    // Not compared with the store held before: the same one set again is announced too, since its
    // verdicts may have changed.
    m_verdicts = std::move(verdicts);
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1),
                         {UniformListView::VerdictRole, Qt::AccessibleDescriptionRole});
}

int FileNamesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(names().size());
}

QModelIndex FileNamesModel::index(int row, int column, const QModelIndex& parent) const
{
    // With 3 files, rows 0 to 2 of column 0 get an index; row 3, row -1 or a row under a parent
    // gets an invalid one.
    const bool exists = row >= 0 && row < names().size() && column == 0 && !parent.isValid();
    return exists ? createIndex(row, 0) : QModelIndex();
}

QModelIndexList FileNamesModel::match(const QModelIndex& start, int role, const QVariant& value,
                                      int hits, Qt::MatchFlags flags) const
{
    // Other kinds of search, and a start index that is invalid or from another model, are left to
    // the base class. The search below gives one row at most.
    if (!isTypeAhead(start, role, hits, flags) || start.model() != this)
        return QAbstractListModel::match(start, role, value, hits, flags);
    const qsizetype row = names().firstStartingWith(
        value.toString(), start.row(), flags.testFlag(Qt::MatchWrap),
        flags.testFlag(Qt::MatchCaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive);
    return row < 0 ? QModelIndexList() : QModelIndexList{index(int(row))};
}

QVariant FileNamesModel::data(const QModelIndex& index, int role) const
{
    // An index held from before a reset may point past the end: row 7 of ten files, once a folder
    // of three is shown.
    if (!index.isValid() || index.model() != this || index.row() >= names().size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayName(names().nameAt(index.row()));
    case UniformListView::TitleRole: {
        const QByteArray machine = machineOfRomFile(names().bytesAt(index.row()));
        const QString title =
            machine.isEmpty() || !m_titles ? QString() : m_titles->titleOf(machine);
        // An empty title becomes an invalid QVariant, so that the row counts as having no title at
        // all.
        return title.isEmpty() ? QVariant() : QVariant(title);
    }
    case UniformListView::VerdictRole: {
        const QByteArray machine = machineOfRomFile(names().bytesAt(index.row()));
        if (machine.isEmpty() || !m_verdicts)
            return {};
        const std::optional<MachineVerdict> verdict = m_verdicts->verdictOf(machine);
        return verdict ? QVariant::fromValue(*verdict) : QVariant();
    }
    case Qt::AccessibleDescriptionRole: {
        const QString description = UniformListView::descriptionOf(index);
        return description.isEmpty() ? QVariant() : QVariant(description);
    }
    case UniformListView::PictureRole: {
        const QByteArray machine = machineOfRomFile(names().bytesAt(index.row()));
        if (machine.isEmpty() || !m_pictures)
            return {};
        // A null picture gives the row no value for now; changed() from the source later has the
        // views ask again.
        const QImage picture = m_pictures->picture(machine);
        return picture.isNull() ? QVariant() : QVariant(picture);
    }
    default:
        return {};
    }
}

} // namespace zendrix
