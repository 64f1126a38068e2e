// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browse/folder_chain_model.h"
#include "browse/folder_reader.h"
#include "browse/folder_reading.h"

#include "browse/uniform_list_view.h"

namespace zendrix {

// The folders along and directly below one path, from a FolderChainModel
// (folder_chain_model.h): the path's ancestors from the root down to it, each indented under the
// one before, then the folders inside it in natural order. Its value is that path. A click or an
// arrow key only highlights a row; a double-click or Enter opens the highlighted folder, which
// becomes the path once it has been read; opening the folder shown reads it again. Folders are
// read off the window's thread by the list's reader (folder_reader.h), the one of its browser
// group: until a folder is read the list shows the folder it had, and a later open replaces one
// under way. A folder of the list that cannot be opened (one removed while shown) is told
// through openFailed(); then the folder shown is read again, so that a row that has gone goes
// from the list too, which keeps its place and highlight where they still are, and changed() is
// emitted; should the folder shown itself have gone, the list shows the nearest folder above it
// that is still there. The folder shown is followed (folder_reader.h): once a folder is added to
// it, removed or renamed, or an entry of it, it is read again and shown keeping the list's place
// and highlight, and changed() is emitted, so that the group's file list follows too; should it
// have gone, that is told through openFailed() and the nearest folder above it that is there is
// shown, as for a folder of the list that cannot be opened. Rows show the names' display form
// (names/name_codec.h); paths are the real names.
class DirectoryList : public UniformListView
{
    Q_OBJECT

public:
    // What the rows hold besides their text (folder_chain_model.h).
    static constexpr int PathRole = FolderChainModel::PathRole;
    static constexpr int DepthRole = FolderChainModel::DepthRole;

    // Starts empty, on no path.
    explicit DirectoryList(QWidget* parent = nullptr);

    QString path() const;
    // The folder shown and what was read from it, for the lists that show the same folder.
    const ShownFolder& shown() const;
    // Shows a folder already read, without raising changed().
    void show(const ShownFolder& folder);
    // Reads `path`, made absolute and clean, and once it is read shows it and emits changed(),
    // also when it is the path shown, which is then read again. When the folder cannot be read,
    // the list keeps the path it had and emits openFailed(). opening() comes at once.
    void setPath(const QString& path);
    // As setPath() for the root of a drive, which fails as a device that is gone unless a volume
    // of that root is still listed.
    void openDrive(const QString& root);
    // Reads the folder shown again and shows it keeping the list's place and highlight, then
    // emits changed(); when it is gone, shows the nearest folder above it that is there.
    void rereadShown();
    // Whether a folder asked for is still being read.
    bool isReading() const;
    // The machine's volumes as they were listed with the last folder read, shown or not.
    const QList<Volume>& listedVolumes() const { return m_volumes; }

    // The reader of the list's group, which reads its folders.
    FolderReader* reader() const { return m_reader; }

signals:
    // A folder is being read, to become the path once it is.
    void opening(const QString& path);
    void changed();
    // `followed`: the path was the folder shown, found gone as it was followed.
    void openFailed(const QString& path, const QString& reason, bool followed = false);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What a read is for: an open of a path, an open of a row of the list (after whose failure
    // the folder shown is read again, so that a row gone goes), or following the folder shown
    // (which keeps the list's place and highlight, and after whose failure the nearest folder
    // above that is there is shown).
    enum class Reading
    {
        Open,
        OpenOfARow,
        Follow,
    };

    void open(const QModelIndex& row);
    void read(const ReadRequest& request, Reading reading);
    void showKeepingPlace(const ShownFolder& folder);
    // Has the reader follow the folder shown, read again once it changes.
    void followShown();

    FolderChainModel* m_folders;
    FolderReader* m_reader;
    QList<Volume> m_volumes;
};

} // namespace zendrix
