// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/browser_group.h"

#include "browse/directory_list.h"
#include "browse/drive_list.h"
#include "browse/file_list.h"
#include "names/name_codec.h"

#include <cerrno>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

// A message box grows with its text, so paths of thousands of characters are cut in the middle,
// where the folder names matter least, and never inside a character.
QString shortened(const QString& text)
{
    constexpr qsizetype kept = 80;
    if (text.size() <= 2 * kept)
        return text;
    const qsizetype headEnd = text[kept].isLowSurrogate() ? kept + 1 : kept;
    const qsizetype tailStart =
        text[text.size() - kept].isLowSurrogate() ? text.size() - kept - 1 : text.size() - kept;
    return text.first(headEnd) + u"…"_s + text.sliced(tailStart);
}

QString shownPath(const QString& path)
{
    return shortened(displayName(path));
}

} // namespace

BrowserGroup::BrowserGroup(DriveList* drives, DirectoryList* folders, FileList* files,
                           const ShownFolder& start, QObject* parent)
    : QObject(parent), m_drives(drives), m_folders(folders), m_files(files)
{
    m_folders->show(start);
    m_files->showFolder(start);
    m_drives->showDriveOf(start.path);
    connect(m_drives, &DriveList::changed, this, &BrowserGroup::driveChanged);
    connect(m_folders, &DirectoryList::changed, this, &BrowserGroup::pathChanged);
    connect(m_folders, &DirectoryList::openFailed, this, &BrowserGroup::folderNotOpened);
}

void BrowserGroup::driveChanged()
{
    // A drive that went while the list was open cannot be opened, even where its mount point
    // is still a folder.
    if (!m_drives->selectedDriveIsPresent()) {
        folderNotOpened(m_drives->selectedDrive(), systemErrorText(ENODEV));
        return;
    }
    // The directory list raises its own change, nested in this call, and the file list follows.
    m_folders->setPath(m_drives->selectedDrive());
}

void BrowserGroup::pathChanged()
{
    m_files->showFolder(m_folders->shown());
    m_drives->showDriveOf(m_folders->path());
}

void BrowserGroup::folderNotOpened(const QString& path, const QString& reason)
{
    // Put the group back in line before telling the user, so that the message box opens over a
    // window that already shows where the group still is.
    const int drive = m_drives->findData(path);
    const QString driveText = drive >= 0 ? m_drives->itemText(drive) : QString();
    m_drives->showDriveOf(m_folders->path());
    if (drive >= 0)
        emit readFailed(tr("The drive %1 cannot be read: %2.").arg(shortened(driveText), reason));
    else
        emit readFailed(tr("The folder %1 cannot be opened: %2.").arg(shownPath(path), reason));
}

} // namespace zendrix
