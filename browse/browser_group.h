#pragma once

#include <QObject>

namespace zendrix {

class DriveList;
class DirectoryList;
class FileList;

// Keeps one drive list, directory list and file list in step: the directory list follows the
// drive list and the file list follows the directory list. When a drive or folder cannot be read,
// the directory list keeps its path, the drive list returns to the drive holding that path, and
// readFailed() says which drive or folder it was and why.
class BrowserGroup : public QObject
{
    Q_OBJECT

public:
    BrowserGroup(DriveList* drives, DirectoryList* folders, FileList* files, QObject* parent);

signals:
    // A drive or folder could not be read; `message` tells the user which one and why.
    void readFailed(const QString& message);

private:
    void driveChanged();
    void pathChanged();
    void folderNotOpened(const QString& path, const QString& reason);
    void filesNotRead(const QString& folder, const QString& reason);

    DriveList* m_drives;
    DirectoryList* m_folders;
    FileList* m_files;
};

} // namespace zendrix
