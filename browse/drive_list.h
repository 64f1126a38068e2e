#pragma once

#include "browse/volumes.h"

#include <QComboBox>

#include <functional>

namespace zendrix {

// The machine's drives (on Unix: its mounted volumes) as a drop-down list. It starts on the
// drive that holds the process's current folder.
class DriveList : public QComboBox
{
    Q_OBJECT

public:
    using VolumeSource = std::function<QList<Volume>()>;

    explicit DriveList(QWidget* parent = nullptr);
    // Lists what `listVolumes` gives rather than the machine's volumes; it is asked again each
    // time the list drops down, as the machine's volumes are, so that new media show up.
    DriveList(VolumeSource listVolumes, QWidget* parent);

    // The root folder of the selected drive.
    QString selectedDrive() const;

    // Selects the drive that holds `path`, without raising changed(): for bringing the list back
    // to the folder that the directory list still shows. Does nothing when no drive holds it.
    void showDriveOf(const QString& path);

    void showPopup() override;

signals:
    // Another drive was selected, by the user or by setCurrentIndex().
    void changed();

private:
    void fill(const QList<Volume>& volumes, const QString& selectedRoot);

    VolumeSource m_listVolumes;
};

} // namespace zendrix
