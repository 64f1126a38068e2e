// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/browser_group.h"

#include "browse/directory_list.h"
#include "browse/drive_list.h"
#include "browse/file_list.h"
#include "names/name_codec.h"

#include <QPointer>
#include <QTimer>

#include <utility>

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

StartFolder::StartFolder(QObject* parent, int followers) : QObject(parent), m_followers(followers)
{}

void StartFolder::readWith(FolderReader* reader)
{
    if (std::exchange(m_asked, true))
        return;
    reader->readBeside({u"."_s, {}, true, m_followers},
                       [self = QPointer<StartFolder>(this)](const ShownFolder& folder) {
                           if (!self)
                               return;
                           self->m_folder = folder;
                           self->m_read = true;
                           emit self->read();
                       });
}

ShownFolder StartFolder::take()
{
    ShownFolder folder = m_folder;
    folder.watches.clear();
    if (!m_folder.watches.isEmpty())
        folder.watches.append(m_folder.watches.takeFirst());
    if (++m_taken >= m_followers)
        m_folder = {};
    return folder;
}

BrowserGroup::BrowserGroup(DriveList* drives, DirectoryList* folders, FileList* files,
                           StartFolder* start, QObject* parent)
    : QObject(parent), m_drives(drives), m_folders(folders), m_files(files),
      m_busyDelay(new QTimer(this))
{
    // A read that ends within a moment shows no busy cursor, so that a quick open does not flicker.
    constexpr int busyAfterMs = 150;
    m_busyDelay->setSingleShot(true);
    m_busyDelay->setInterval(busyAfterMs);
    connect(m_busyDelay, &QTimer::timeout, this, &BrowserGroup::busyDelayPassed);
    connect(m_drives, &DriveList::changed, this, &BrowserGroup::driveChanged);
    connect(m_drives, &DriveList::volumesWanted, this, [this] {
        m_folders->reader()->listVolumes(
            [this](const QList<Volume>& volumes) { m_drives->showVolumes(volumes); });
    });
    connect(m_folders, &DirectoryList::opening, this, &BrowserGroup::opening);
    connect(m_folders, &DirectoryList::changed, this, &BrowserGroup::pathChanged);
    connect(m_folders, &DirectoryList::openFailed, this, &BrowserGroup::folderNotOpened);
    connect(m_folders->reader(), &FolderReader::settled, this, &BrowserGroup::checkSettled);
    start->readWith(m_folders->reader());
    if (start->isRead()) {
        showStart(start);
        return;
    }
    connect(start, &StartFolder::read, this, [this, start] { showStart(start); });
    updateBusy();
}

bool BrowserGroup::isBusy() const
{
    return m_waitingForStart || m_folders->isReading();
}

bool BrowserGroup::isSettled() const
{
    return !m_waitingForStart && m_folders->reader()->isSettled();
}

void BrowserGroup::setHeld(bool held)
{
    m_folders->reader()->setHeld(held);
}

QString BrowserGroup::folderPath() const
{
    return m_folders->path();
}

void BrowserGroup::showStart(StartFolder* start)
{
    // Taken also by a group that was asked to open another folder meanwhile, which comes in its
    // place, so that the start keeps nothing once the groups are done with it.
    const ShownFolder folder = start->take();
    if (!std::exchange(m_waitingForStart, false))
        return;
    m_folders->show(folder);
    m_files->showFolder(folder);
    m_drives->showVolumes(folder.reading.volumes);
    m_drives->showDriveOf(folder.path);
    updateBusy();
    checkSettled();
}

void BrowserGroup::driveChanged()
{
    // The drive list shows where the other two lists are until the drive picked is read, and the
    // three change together.
    const QString picked = m_drives->selectedDrive();
    m_drives->showDriveOf(m_folders->path(), picked);
    m_folders->openDrive(picked);
}

void BrowserGroup::opening(const QString& path)
{
    m_waitingForStart = false;
    // As another folder is opened, no file is selected: a start or the configuration asked for
    // meanwhile names none, as once the folder is shown.
    if (path != m_folders->path()) {
        const QString selected = m_files->selectedFileName();
        if (!selected.isEmpty()) {
            m_unselected = selected;
            m_files->clearSelection();
        }
    }
    updateBusy();
}

void BrowserGroup::pathChanged()
{
    m_unselected.clear();
    m_files->showFolder(m_folders->shown());
    m_drives->showVolumes(m_folders->listedVolumes());
    m_drives->showDriveOf(m_folders->path());
    updateBusy();
}

void BrowserGroup::folderNotOpened(const QString& path, const QString& reason, bool followed)
{
    // Put the group back as it was before telling the user, so that the message box opens over a
    // window that already shows where the group still is.
    const int drive = m_drives->findData(path);
    const QString driveText = drive >= 0 ? m_drives->itemText(drive) : QString();
    m_drives->showVolumes(m_folders->listedVolumes());
    m_drives->showDriveOf(m_folders->path());
    if (!m_unselected.isEmpty() && m_files->selectedFileName().isEmpty())
        m_files->selectFile(m_unselected);
    m_unselected.clear();
    updateBusy();
    if (drive >= 0)
        emit readFailed(tr("The drive %1 cannot be read: %2.").arg(shortened(driveText), reason));
    else
        emit readFailed(tr("The folder %1 cannot be opened: %2.").arg(shownPath(path), reason),
                        followed ? path : QString());
}

void BrowserGroup::updateBusy()
{
    if (isBusy()) {
        if (!m_busyShown && !m_busyDelay->isActive())
            m_busyDelay->start();
        return;
    }
    m_busyDelay->stop();
    if (std::exchange(m_busyShown, false)) {
        for (QWidget* list : std::initializer_list<QWidget*>{m_drives, m_folders, m_files})
            list->unsetCursor();
    }
}

void BrowserGroup::busyDelayPassed()
{
    if (!isBusy())
        return;
    m_busyShown = true;
    for (QWidget* list : std::initializer_list<QWidget*>{m_drives, m_folders, m_files})
        list->setCursor(Qt::BusyCursor);
}

void BrowserGroup::checkSettled()
{
    updateBusy();
    if (isSettled())
        emit settled();
}

} // namespace zendrix
