// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/drive_list.h"

#include "names/name_codec.h"

#include <QSignalBlocker>

#include <algorithm>
#include <utility>

namespace zendrix {

DriveList::DriveList(QWidget* parent) : DriveList(&machineVolumes, parent) {}

DriveList::DriveList(VolumeSource listVolumes, QWidget* parent)
    : QComboBox(parent), m_listVolumes(std::move(listVolumes))
{
    setAccessibleName(tr("Drives"));
    fill(m_listVolumes());
    connect(this, &QComboBox::currentIndexChanged, this, &DriveList::indexChanged);
    connect(this, &QComboBox::activated, this, &DriveList::picked);
}

QString DriveList::selectedDrive() const
{
    return currentData().toString();
}

bool DriveList::selectedDriveIsPresent()
{
    const QString selected = selectedDrive();
    const QList<Volume> volumes = m_listVolumes();
    return std::any_of(volumes.begin(), volumes.end(),
                       [&](const Volume& volume) { return volume.root == selected; });
}

void DriveList::showDriveOf(const QString& path)
{
    m_folder = path;
    reread();
}

void DriveList::showPopup()
{
    startPick();
    QComboBox::showPopup();
}

void DriveList::keyPressEvent(QKeyEvent* event)
{
    startPick();
    QComboBox::keyPressEvent(event);
}

void DriveList::wheelEvent(QWheelEvent* event)
{
    startPick();
    QComboBox::wheelEvent(event);
}

void DriveList::reread()
{
    fill(m_listVolumes());
}

void DriveList::startPick()
{
    reread();
    m_pickAnnounced = false;
}

void DriveList::fill(const QList<Volume>& volumes)
{
    const QSignalBlocker quiet(this);
    const QString shownText = currentText();
    const QString shownRoot = selectedDrive();
    clear();
    for (const Volume& volume : volumes) {
        const QString text = displayName(displayText(volume));
        addItem(text, volume.root);
        setItemData(count() - 1, text, Qt::ToolTipRole);
    }
    const qsizetype holder = volumeHolding(volumes, m_folder);
    if (holder >= 0) {
        setCurrentIndex(int(holder));
    } else if (shownRoot.isEmpty() || findData(shownRoot) >= 0) {
        setCurrentIndex(std::max(0, findData(shownRoot)));
    } else {
        // No drive holds the folder: the one shown stays listed, since the folder list is on it.
        addItem(shownText, shownRoot);
        setCurrentIndex(count() - 1);
    }
}

void DriveList::indexChanged()
{
    m_pickAnnounced = true;
    emit changed();
}

void DriveList::picked()
{
    // A pick of another drive has changed the index already; one of the drive shown has not.
    if (!std::exchange(m_pickAnnounced, false))
        emit changed();
}

} // namespace zendrix
