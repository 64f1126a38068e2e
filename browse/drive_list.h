// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browse/volumes.h"

#include <QComboBox>

#include <functional>

namespace zendrix {

// The machine's drives (its mounted volumes) as a drop-down list, which shows the drive that
// holds the folder its group is on. The volumes are read again whenever the user is about to
// change the drive (the list drops down, an arrow key, the mouse wheel) and whenever it is asked
// to show a folder's drive, so media that came are reachable and media that went are not listed.
class DriveList : public QComboBox
{
    Q_OBJECT

public:
    using VolumeSource = std::function<QList<Volume>()>;

    // Lists the machine's volumes, the first one selected until showDriveOf() is called.
    explicit DriveList(QWidget* parent = nullptr);
    // Lists what `listVolumes` gives rather than the machine's volumes; it is asked again
    // whenever the machine's volumes would be.
    DriveList(VolumeSource listVolumes, QWidget* parent);

    // The root folder of the selected drive.
    QString selectedDrive() const;
    // Reads the volumes again and tells whether the selected drive is still one of them.
    bool selectedDriveIsPresent();

    // Reads the volumes again and selects the one that holds `path` (the longest matching
    // root), without raising changed(). When none holds it, the drive shown stays.
    void showDriveOf(const QString& path);

    void showPopup() override;

signals:
    // A drive was picked: another one, by the user or by setCurrentIndex(), or the one selected,
    // picked again by the user.
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Lists `volumes`, the one that holds the folder shown selected.
    void fill(const QList<Volume>& volumes);
    void reread();
    // The user is about to change the drive: the volumes are read again and a new pick begins.
    void startPick();
    void indexChanged();
    void picked();

    VolumeSource m_listVolumes;
    QString m_folder;
    // Whether the user's pick under way has already been announced as a change of index.
    bool m_pickAnnounced = false;
};

} // namespace zendrix
