#pragma once

#include <QString>
#include <QStringList>

namespace zendrix {

// What the lists take from a folder: its files or its subfolders.
enum class EntryKind
{
    Files,
    Folders
};

struct FolderReading
{
    // The visible entries of the asked kind, unsorted.
    QStringList names;
    // Empty when the folder was read; otherwise why it could not be, as the system words it.
    QString failure;

    bool succeeded() const { return failure.isEmpty(); }
};

// Lists the entries of `folder` that a person browsing it would expect to see. Files are regular
// files, or links to one; hidden entries are left out, and so are sockets, devices, pipes and
// broken links. Folders are folders, or links to one, hidden ones left out.
//
// The one place that reads folders from the system; it lives with the volume enumeration in the
// platform file.
FolderReading readFolder(const QString& folder, EntryKind kind);

// The message the system gives for an error number, for telling the user why.
QString systemErrorText(int errorNumber);

} // namespace zendrix
