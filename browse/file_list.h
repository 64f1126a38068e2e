// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browse/folder_reading.h"

#include "browse/uniform_list_view.h"

namespace zendrix {

class FileNamesModel;

// The files of one folder, hidden and system files excepted, in natural order (see
// natural_order.h). Built to stay quick on folders of a million files: the list keeps the
// folder's packed names (folder_reading.h) and makes a row's text only when the row is shown;
// every row has the same height, so the view never measures them one by one. A row shows the
// name's display form (names/name_codec.h); the selected file's name is the real one.
class FileList : public UniformListView
{
    Q_OBJECT

public:
    // Starts empty, on no folder.
    explicit FileList(QWidget* parent = nullptr);

    QString folder() const;
    // Shows the files of a folder already read. A new folder is shown with none of its files
    // selected; the folder shown is shown afresh, and its selected file stays selected while it
    // is still there.
    void showFolder(const ShownFolder& shown);
    // The selected file's name without its folder; empty when none is selected.
    QString selectedFileName() const;
    // The names listed, in the order shown.
    QStringList fileNames() const;

private:
    FileNamesModel* m_names;
    QString m_folder;
};

} // namespace zendrix
