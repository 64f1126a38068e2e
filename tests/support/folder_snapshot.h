// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Everything a folder holds, to tell whether a program changed or wrote anything in it.

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

namespace zendrix::testing {

// Every entry under `root`, hidden ones included, by its path relative to `root`: a file's
// contents, "folder" for a folder, "link to TARGET" for a link (not followed).
inline QMap<QString, QByteArray> folderSnapshot(const QString& root)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry = it.nextFileInfo();
        const QString name = entry.filePath().mid(root.size() + 1);
        if (entry.isSymLink()) {
            entries.insert(name, "link to " + QFile::encodeName(entry.symLinkTarget()));
        } else if (entry.isDir()) {
            entries.insert(name, "folder");
        } else {
            QFile file(entry.filePath());
            entries.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : "unreadable");
        }
    }
    return entries;
}

} // namespace zendrix::testing
