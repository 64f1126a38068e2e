// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browse/folder_reading.h"

#include <QObject>

namespace zendrix {

class DriveList;
class DirectoryList;
class FileList;

// Keeps one drive list, directory list and file list in step: the directory list follows the
// drive list, the file list follows the directory list, reading nothing of its own, and the drive
// list shows the drive that holds the directory list's folder. When a drive or folder cannot be
// read, or a drive picked is gone, the directory list keeps its path, the drive list returns to
// the drive holding that path, and readFailed() says which drive or folder it was and why.
class BrowserGroup : public QObject
{
    Q_OBJECT

public:
    // The three lists start on `start` (readStartFolder()), which both groups of a window share.
    BrowserGroup(DriveList* drives, DirectoryList* folders, FileList* files,
                 const ShownFolder& start, QObject* parent);

signals:
    // A drive or folder could not be read; `message` tells the user which one and why, every
    // name in its display form, on one line.
    void readFailed(const QString& message);

private:
    void driveChanged();
    void pathChanged();
    void folderNotOpened(const QString& path, const QString& reason);

    DriveList* m_drives;
    DirectoryList* m_folders;
    FileList* m_files;
};

} // namespace zendrix
