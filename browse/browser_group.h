#pragma once

#include <QObject>

namespace zendrix {

class DriveList;
class DirectoryList;
class FileList;

// Keeps one drive list, directory list and file list in step: the directory list follows the
// drive list and the file list follows the directory list.
class BrowserGroup : public QObject
{
    Q_OBJECT

public:
    BrowserGroup(DriveList* drives, DirectoryList* folders, FileList* files, QObject* parent);

signals:
    // A drive or folder could not be read; `message` tells the user which one and why.
    void readFailed(const QString& message);

private:
    DriveList* m_drives;
    DirectoryList* m_folders;
    FileList* m_files;
};

} // namespace zendrix
