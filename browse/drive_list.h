// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browse/volumes.h"

#include <QComboBox>
#include <QInputEvent>

#include <memory>
#include <vector>

namespace zendrix {

// The machine's drives (its mounted volumes) as a drop-down list, which shows the drive that
// holds the folder its group is on. It lists what its group hands it (showVolumes()), the volumes
// read off the window's thread; whenever the user is about to change the drive (the list drops
// down, an arrow key, the mouse wheel) it asks for them to be read again (volumesWanted()), and a
// key or a turn of the wheel takes effect once they are, so media that came are reachable and
// media that went are not listed. The list drops down at once with the drives listed; when the
// drives read differ, it is laid out again for them, whole, while it stays open.
class DriveList : public QComboBox
{
    Q_OBJECT

public:
    // Starts empty.
    explicit DriveList(QWidget* parent = nullptr);

    // The root folder of the selected drive.
    QString selectedDrive() const;

    // Lists `volumes`, newly read; then input that waited for them takes effect.
    void showVolumes(const QList<Volume>& volumes);
    // Selects the drive that holds `folder` (the longest matching root) among the volumes
    // listed, without raising changed(); when none holds it, the drive shown stays listed.
    // `picked` is a drive picked that the group is reading meanwhile, from which arrow keys and
    // the wheel move on.
    void showDriveOf(const QString& folder, const QString& picked = {});

    void showPopup() override;

signals:
    // A drive was picked: another one, by the user or by setCurrentIndex(), or the one selected,
    // picked again by the user.
    void changed();
    // The user is about to change the drive: the volumes are to be read again.
    void volumesWanted();

protected:
    // A tooltip tells the drive shown whole when the box cuts it.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void fill();
    void select();
    // The user is about to change the drive: the volumes are read again and a new pick begins.
    void startPick();
    void replay(QInputEvent* event);
    void indexChanged();
    void picked();

    QList<Volume> m_volumes;
    QString m_folder;
    // The drive picked that its group is reading, from which keys and the wheel move on.
    QString m_picked;
    // Keys and wheel turns that wait for the volumes.
    std::vector<std::unique_ptr<QInputEvent>> m_waiting;
    // Whether the user's pick under way has already been announced as a change of index.
    bool m_pickAnnounced = false;
};

} // namespace zendrix
