// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browse/folder_reading.h"

#include "browse/uniform_list_view.h"

#include <memory>

namespace zendrix {

class FileNamesModel;
class MachineTitles;
class MachineVerdicts;

// The files of one folder, hidden and system files excepted, in natural order (see
// natural_order.h), from a FileNamesModel (file_names_model.h). Built to stay quick on folders
// of a million files: every row has the same height, so the view places rows without measuring
// them (uniform_list_view.h). A row shows the name's display form (names/name_codec.h); the
// selected file's name is the real one.
class FileList : public UniformListView
{
    Q_OBJECT

public:
    // Starts empty, on no folder.
    explicit FileList(QWidget* parent = nullptr);

    QString folder() const;
    // Shows the files of a folder already read. A new folder is shown with none of its files
    // selected, from its top; the folder shown is shown afresh where it was scrolled to, and its
    // selected file stays selected while it is still there.
    void showFolder(const ShownFolder& shown);
    // The selected file's name without its folder; empty when none is selected.
    QString selectedFileName() const;
    // Selects the file of that name, when it is listed.
    void selectFile(const QString& name);
    // The names listed, in the order shown.
    QStringList fileNames() const;
    // The machines whose titles the rows show: a row whose file runs a machine of theirs
    // (machines/machine_titles.h, machineOfRomFile()) has its title as tooltip and accessible
    // description; other rows have none. Null for none. Rows, order and selection stay as they
    // are. The tooltip shows the machine's picture beside, when the snapshot folder the titles
    // tell has one (browse/machine_pictures.h, a child of the list).
    void setMachineTitles(std::shared_ptr<const MachineTitles> titles);
    // What the audit says of the machines, on the line after the title (file_names_model.h); null
    // for none. Set again once the store has changed. Rows, order and selection stay as they are.
    void setMachineVerdicts(std::shared_ptr<const MachineVerdicts> verdicts);
    // What the list shows: the folder's contents as read.
    std::shared_ptr<const FolderContents> contents() const;
    // The rows at least partly on screen, first and last; an empty range (last below first) for
    // none.
    std::pair<qsizetype, qsizetype> rowsOnScreen() const;

protected:
    // The row of the longest name, found as the folder was read.
    QModelIndex widestRow() const override;

signals:
    // The selection has changed, by the user or as a folder is shown: another file, none, or
    // (as the shown folder is shown afresh) the same file again.
    void selectedFileChanged();
    // A folder has been shown, a new one or the same one afresh.
    void folderShown();

private:
    FileNamesModel* m_names;
    QString m_folder;
};

} // namespace zendrix
