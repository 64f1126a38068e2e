#pragma once

#include <QComboBox>

namespace zendrix {

// The machine's drives (on Unix: its mounted volumes) as a drop-down list.
class DriveList : public QComboBox
{
    Q_OBJECT

public:
    explicit DriveList(QWidget* parent = nullptr);

    // The root folder of the selected drive.
    QString selectedDrive() const;

signals:
    // The user picked another drive.
    void changed();
};

} // namespace zendrix
