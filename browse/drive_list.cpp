#include "browse/drive_list.h"

#include <QDir>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace zendrix {

DriveList::DriveList(QWidget* parent) : DriveList(&machineVolumes, parent) {}

DriveList::DriveList(VolumeSource listVolumes, QWidget* parent)
    : QComboBox(parent), m_listVolumes(std::move(listVolumes))
{
    setAccessibleName(tr("Drives"));
    const QList<Volume> volumes = m_listVolumes();
    const qsizetype holder = volumeHolding(volumes, QDir::currentPath());
    fill(volumes, holder >= 0 ? volumes[holder].root : QString());
    connect(this, &QComboBox::currentIndexChanged, this, &DriveList::changed);
}

QString DriveList::selectedDrive() const
{
    return currentData().toString();
}

void DriveList::showDriveOf(const QString& path)
{
    QList<Volume> shown;
    for (int i = 0; i < count(); ++i)
        shown.append({itemData(i).toString(), QString()});
    const qsizetype holder = volumeHolding(shown, path);
    if (holder < 0)
        return;
    const QSignalBlocker quiet(this);
    setCurrentIndex(int(holder));
}

void DriveList::showPopup()
{
    const QString selected = selectedDrive();
    const QString selectedText = currentText();
    fill(m_listVolumes(), selected);
    // The drive shown stays listed even when it is gone: the directory list is still on it.
    if (!selected.isEmpty() && findData(selected) < 0) {
        const QSignalBlocker quiet(this);
        addItem(selectedText, selected);
        setCurrentIndex(count() - 1);
    }
    QComboBox::showPopup();
}

void DriveList::fill(const QList<Volume>& volumes, const QString& selectedRoot)
{
    const QSignalBlocker quiet(this);
    clear();
    for (const Volume& volume : volumes) {
        const QString text = displayText(volume);
        addItem(text, volume.root);
        setItemData(count() - 1, text, Qt::ToolTipRole);
    }
    setCurrentIndex(std::max(0, findData(selectedRoot)));
}

} // namespace zendrix
