// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browse/folder_reading.h"

#include <QListView>

namespace zendrix {

class FolderChainModel;

// The folders along and directly below one path: the path's ancestors from the root down to it,
// each indented under the one before, then the folders inside it in natural order. Its value is
// that path. A click or an arrow key only highlights a row; a double-click or Enter opens the
// highlighted folder, which becomes the path; opening the folder shown reads it again. A folder
// that cannot be opened so (one removed while shown) is told through openFailed(); then the
// folder shown is read again, so that a row that has gone goes from the list too, which keeps its
// place and highlight where they still are, and changed() is emitted. Rows show
// the names' display form (names/name_codec.h); paths are the real names.
class DirectoryList : public QListView
{
    Q_OBJECT

public:
    // What the rows hold besides their text.
    enum Role
    {
        PathRole = Qt::UserRole, // the folder the row opens
        DepthRole,               // how far it is indented: 0 for the root
    };

    // Starts empty, on no path.
    explicit DirectoryList(QWidget* parent = nullptr);

    QString path() const;
    // The folder shown and what was read from it, for the lists that show the same folder.
    const ShownFolder& shown() const;
    // Shows a folder already read, without raising changed().
    void show(const ShownFolder& folder);
    // Reads `path`, made absolute and clean, and shows it; emits changed() before returning,
    // also when it is the path shown, which is then read again. When the folder cannot be read,
    // the list keeps the path it had, emits openFailed() and returns false.
    bool setPath(const QString& path);

signals:
    void changed();
    void openFailed(const QString& path, const QString& reason);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void open(const QModelIndex& row);
    void readShownAgain();

    FolderChainModel* m_folders;
};

} // namespace zendrix
