// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browse/folder_reading.h"

#include "machines/machine_titles.h"
#include "machines/machine_verdicts.h"

#include <QAbstractListModel>

#include <memory>

namespace zendrix {

class MachinePictures;

// The rows of a file list, straight from a folder's packed names (folder_reading.h): one row a
// file in natural order, shown in its display form (names/name_codec.h). Of a file's machine, a
// row gives its title from the titles set (UniformListView::TitleRole), the audit's verdict
// (UniformListView::VerdictRole) and its picture (UniformListView::PictureRole); its accessible
// description is the text its tooltip shows of them (UniformListView::descriptionOf()). A file's
// machine is the one Start Game runs (machines/machine_titles.h, machineOfRomFile()); a file that
// runs none has none of them. Hand-written because a QStringListModel holds a QString for every
// name, read or not: about four times the memory, and a million allocations to make and free on
// each open.
class FileNamesModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    const NameList& names() const { return m_contents->files; }
    const std::shared_ptr<const FolderContents>& contents() const { return m_contents; }

    // Shows the files of a folder's contents, in a reset.
    void show(std::shared_ptr<const FolderContents> contents);
    // The machines whose titles the rows show; null for none.
    void setMachineTitles(std::shared_ptr<const MachineTitles> titles);
    // Where the rows' pictures come from (UniformListView::PictureRole: a machine's picture from
    // its snapshot folder, which the titles tell); null for none. Asking a row's picture looks
    // again in the background.
    void setPictures(MachinePictures* pictures);
    // What the audit says of the machines; null for no audit. The store may change after: set
    // it again to show what changed.
    void setMachineVerdicts(std::shared_ptr<const MachineVerdicts> verdicts);

    int rowCount(const QModelIndex& parent = {}) const override;
    // Views ask for the index of many rows; the base class's checks cost more than the rest.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // As QAbstractItemModel's, but a search for the first row whose text starts with a text (a
    // view's type-ahead) looks through the names themselves, quick at a million rows.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override;

private:
    std::shared_ptr<const FolderContents> m_contents = std::make_shared<const FolderContents>();
    std::shared_ptr<const MachineTitles> m_titles;
    std::shared_ptr<const MachineVerdicts> m_verdicts;
    MachinePictures* m_pictures = nullptr;
};

} // namespace zendrix
