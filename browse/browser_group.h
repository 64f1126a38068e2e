// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browse/folder_reader.h"
#include "browse/folder_reading.h"

#include <QByteArray>
#include <QObject>

class QTimer;

namespace zendrix {

class DriveList;
class DirectoryList;
class FileList;

// Where the browser groups of a window start: the process's current folder or, when it cannot be
// read, the nearest folder above it that can be, read once for all of them off the window's
// thread, the volumes listed along. It has no reader of its own: the first group made on it reads
// it with that group's reader (FolderReader::readBeside(), so that an open in that group does not
// stop it), with that reader's sources, threads and hold, and every group shows that reading.
class StartFolder : public QObject
{
    Q_OBJECT

public:
    // The window's two groups follow it.
    static constexpr int followingGroups = 2;

    // Makes a watch of the folder for each of `followers` groups before reading it.
    explicit StartFolder(QObject* parent = nullptr, int followers = followingGroups);

    // Has `reader` read the folder, unless a reader was given before (BrowserGroup's constructor
    // gives its own).
    void readWith(FolderReader* reader);
    bool isRead() const { return m_read; }
    // Once it is read, the reading for one group, with one of the watches made before it (none
    // once each has been taken: the group then watches the folder once shown). Once each of the
    // followers has taken it, the start keeps nothing of it, and a later take is empty.
    ShownFolder take();

signals:
    void read();

private:
    const int m_followers;
    int m_taken = 0;
    bool m_asked = false;
    ShownFolder m_folder;
    bool m_read = false;
};

// Keeps one drive list, directory list and file list in step: the directory list follows the
// drive list, the file list follows the directory list, reading nothing of its own, and the drive
// list shows the drive that holds the directory list's folder. A folder is read off the window's
// thread by the directory list's reader; meanwhile the lists stay as they were, but for the file
// list, which has no file selected the moment another folder is opened or a drive picked; once
// the folder is read, the three lists show it together; while a read takes longer than a moment
// the group shows a busy cursor. When a drive or folder cannot be read, or a drive picked is
// gone, the group is as it was (the file selected again) and readFailed() says which drive or
// folder it was and why.
class BrowserGroup : public QObject
{
    Q_OBJECT

public:
    // The three lists start on `start`, which the groups of a window share, once it is read; the
    // first group made on it reads it with its directory list's reader.
    BrowserGroup(DriveList* drives, DirectoryList* folders, FileList* files, StartFolder* start,
                 QObject* parent);

    // Whether every read asked for has been shown, the start included.
    bool isSettled() const;
    // Results wait while held, and are shown in order once released: a message box is open.
    void setHeld(bool held);
    // The folder the group shows.
    QString folderPath() const;

signals:
    // A drive or folder could not be read; `message` tells the user which one and why, every
    // name in its display form, on one line. `lostFolder` is the folder the group showed when it
    // is that one, found gone as it was followed; empty for a drive or folder opened.
    void readFailed(const QString& message, const QString& lostFolder = {});
    // The group has become settled.
    void settled();

private:
    void showStart(StartFolder* start);
    void driveChanged();
    void opening(const QString& path);
    void pathChanged();
    void folderNotOpened(const QString& path, const QString& reason, bool followed);
    bool isBusy() const;
    void updateBusy();
    void busyDelayPassed();
    void checkSettled();

    DriveList* m_drives;
    DirectoryList* m_folders;
    FileList* m_files;
    QTimer* m_busyDelay;
    bool m_waitingForStart = true;
    bool m_busyShown = false;
    // The file that was selected in the folder shown before an open cleared it, selected again
    // should the open fail.
    QString m_unselected;
};

} // namespace zendrix
