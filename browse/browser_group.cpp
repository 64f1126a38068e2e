#include "browse/browser_group.h"

#include "browse/directory_list.h"
#include "browse/drive_list.h"
#include "browse/file_list.h"

namespace zendrix {

BrowserGroup::BrowserGroup(DriveList* drives, DirectoryList* folders, FileList* files,
                           QObject* parent)
    : QObject(parent), m_drives(drives), m_folders(folders), m_files(files)
{
    connect(m_drives, &DriveList::changed, this,
            [this] { m_folders->setPath(m_drives->selectedDrive()); });
    connect(m_folders, &DirectoryList::changed, this,
            [this] { m_files->setFolder(m_folders->path()); });
}

} // namespace zendrix
