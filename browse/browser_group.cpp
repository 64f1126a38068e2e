#include "browse/browser_group.h"

#include "browse/directory_list.h"
#include "browse/drive_list.h"
#include "browse/file_list.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

// A message box grows with its text, so paths of thousands of characters are cut in the middle,
// where the folder names matter least.
QString shortened(const QString& text)
{
    constexpr qsizetype kept = 80;
    if (text.size() <= 2 * kept)
        return text;
    return text.first(kept) + u"…"_s + text.last(kept);
}

QString shownPath(const QString& path)
{
    return shortened(QDir::toNativeSeparators(path));
}

} // namespace

BrowserGroup::BrowserGroup(DriveList* drives, DirectoryList* folders, FileList* files,
                           QObject* parent)
    : QObject(parent), m_drives(drives), m_folders(folders), m_files(files)
{
    connect(m_drives, &DriveList::changed, this, &BrowserGroup::driveChanged);
    connect(m_folders, &DirectoryList::changed, this, &BrowserGroup::pathChanged);
    connect(m_folders, &DirectoryList::openFailed, this, &BrowserGroup::folderNotOpened);
    connect(m_files, &FileList::readFailed, this, &BrowserGroup::filesNotRead);
}

void BrowserGroup::driveChanged()
{
    // The directory list raises its own change, nested in this call, and the file list follows.
    m_folders->setPath(m_drives->selectedDrive());
}

void BrowserGroup::pathChanged()
{
    m_files->setFolder(m_folders->path());
}

void BrowserGroup::folderNotOpened(const QString& path, const QString& reason)
{
    // Put the group back in line before telling the user, so that the message box opens over a
    // window that already shows where the group still is.
    m_drives->showDriveOf(m_folders->path());
    const int drive = m_drives->findData(path);
    if (drive >= 0)
        emit readFailed(tr("The drive %1 cannot be read: %2.")
                            .arg(shortened(m_drives->itemText(drive)), reason));
    else
        emit readFailed(tr("The folder %1 cannot be opened: %2.").arg(shownPath(path), reason));
}

void BrowserGroup::filesNotRead(const QString& folder, const QString& reason)
{
    emit readFailed(
        tr("The files of the folder %1 cannot be listed: %2.").arg(shownPath(folder), reason));
}

} // namespace zendrix
