// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Real folders and files for the browser tests, made in a temporary folder with the system's own
// calls: links, pipes, sockets, names that are not valid UTF-8 and folders that cannot be read.

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QAbstractItemView;

namespace zendrix {
class DirectoryList;
}

namespace zendrix::test {

// A temporary folder, removed with everything in it when it goes, names that are not valid UTF-8
// included (QTemporaryDir leaves those behind).
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    bool isValid() const { return m_folder.isValid(); }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString& name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
};

// Makes an empty regular file; fails the test when it cannot.
void makeFile(const QString& path);
// Makes a folder and the folders above it.
void makeFolder(const QString& path);
void makeLink(const QString& target, const QString& link);
// Makes a regular file or folder whose name is given as raw bytes, UTF-8 or not.
void makeFileNamed(const QByteArray& path);
void makeFolderNamed(const QByteArray& path);

// The kinds of folder entry whose listing the file and directory lists must get right.
enum class Entry
{
    PlainFile,
    ExecutableFile,
    Folder,
    LinkToFile,
    LinkToFolder,
    BrokenLink,
    LinkToItself,
    LinkToDevice,
    Fifo,
    Socket,
};

// Makes `entry` as `folder`/`name`. Links to a file or folder point at a sibling made for them.
void makeEntry(Entry entry, const QString& folder, const QString& name);

// The table of entries: columns entry (Entry), name (QString), isFile (bool) and isFolder (bool):
// whether a file list and a directory list should show it.
void addEntryRows();

// Faults a drive or folder can have.
enum class Fault
{
    Vanished,
    Unreadable,
    ReplacedByAFile,
    LinkToItself,
    LinksToEachOther,
    ThroughAFile,
    NameOverNameMax,
    MissingPathOf4000Characters,
    PathOverPathMax,
};

// Which faults a table holds: all of them, or those that strike a folder that existed (and so
// was listed, or could be entered) before.
enum class FaultRows
{
    All,
    OfAnExistingFolder,
};

// The table of faults, the one list of them: columns fault (Fault) and errorNumber (int), the
// error the system reports for it.
void addFaultRows(FaultRows rows);

// One fault, made under a folder: the folder or path exists (or not) as the fault needs, and the
// fault itself strikes when strike() is called, so that the folder can be listed or entered
// first. Whatever the fault changed is put back when it goes, so that its temporary folder can be
// removed.
class FaultyFolder
{
public:
    FaultyFolder(Fault fault, const QString& base);
    ~FaultyFolder();
    FaultyFolder(const FaultyFolder&) = delete;
    FaultyFolder& operator=(const FaultyFolder&) = delete;

    // The path that has the fault.
    QString path() const { return m_path; }
    // The name a folder list shows for it.
    QString shownName() const;
    void strike();

private:
    Fault m_fault;
    QString m_path;
    bool m_struck = false;
};

// Root reads every folder whatever its permissions, so a fault of permissions is only real for an
// unprivileged user. When root would bypass `fault`, runs the current row of the current test
// function again in a child process of the user `nobody`, passes on its verdict (a skip when
// there is no such user or it cannot run the test program) and returns true: the caller then
// returns at once. Returns false, having done nothing, when the row can run as it is.
bool ranAsUnprivilegedUser(Fault fault);

// The texts of an item view's rows, top to bottom.
QStringList rowTexts(const QAbstractItemView* view);

// Clicks or double-clicks a row of a shown view, as the user would. A double-click on a
// directory list returns once the folder it opened has been read.
void clickRow(QAbstractItemView* view, int row);
void doubleClickRow(QAbstractItemView* view, int row);

// Waits until the directory list has no folder left to read and has shown what it read; false
// when the deadline passed first.
bool readingEnded(const DirectoryList& folders);
// Sets the directory list's path and waits for its reading; whether it changed to that path.
bool openPath(DirectoryList& folders, const QString& path);

} // namespace zendrix::test

Q_DECLARE_METATYPE(zendrix::test::Entry)
Q_DECLARE_METATYPE(zendrix::test::Fault)
