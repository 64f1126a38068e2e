#include "browse/drive_list.h"

#include <QDir>

namespace zendrix {

DriveList::DriveList(QWidget* parent) : QComboBox(parent)
{
    addItem(QDir::rootPath());
    connect(this, &QComboBox::activated, this, &DriveList::changed);
}

QString DriveList::selectedDrive() const
{
    return currentText();
}

} // namespace zendrix
