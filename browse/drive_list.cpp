// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/drive_list.h"

#include "names/name_codec.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace zendrix {

DriveList::DriveList(QWidget* parent) : QComboBox(parent)
{
    setAccessibleName(tr("Drives"));
    connect(this, &QComboBox::currentIndexChanged, this, &DriveList::indexChanged);
    connect(this, &QComboBox::activated, this, &DriveList::picked);
}

bool DriveList::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QComboBox::event(event);
    // The drive shown, when the box cuts it, whole.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const int icon = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
    const QString shown = currentText();
    if (!shown.isEmpty() && icon + fontMetrics().horizontalAdvance(shown) > field.width()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(),
                           Qt::mightBeRichText(shown)
                               ? Qt::convertFromPlainText(shown, Qt::WhiteSpaceNormal)
                               : shown,
                           this, field);
    } else {
        QToolTip::hideText();
    }
    return true;
}

QString DriveList::selectedDrive() const
{
    return currentData().toString();
}

void DriveList::showVolumes(const QList<Volume>& volumes)
{
    m_volumes = volumes;
    fill();
    for (auto waiting = std::exchange(m_waiting, {}); const auto& event : waiting)
        replay(event.get());
}

void DriveList::showDriveOf(const QString& folder, const QString& picked)
{
    m_folder = folder;
    m_picked = picked;
    select();
}

void DriveList::showPopup()
{
    startPick();
    QComboBox::showPopup();
}

void DriveList::keyPressEvent(QKeyEvent* event)
{
    // Keys that move the selection wait for the volumes; the others (Alt+Down and F4 drop the list
    // down) are taken at once.
    const int key = event->key();
    const bool moves = !event->modifiers().testFlag(Qt::AltModifier) &&
                       (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
                        key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End ||
                        (!event->text().isEmpty() && event->text().front().isPrint()));
    if (!moves) {
        QComboBox::keyPressEvent(event);
        return;
    }
    startPick();
    m_waiting.emplace_back(event->clone());
    event->accept();
}

void DriveList::wheelEvent(QWheelEvent* event)
{
    startPick();
    m_waiting.emplace_back(event->clone());
    event->accept();
}

void DriveList::replay(QInputEvent* event)
{
    // A pick under way is where the next step goes from.
    const int picked = m_picked.isEmpty() ? -1 : findData(m_picked);
    if (picked >= 0 && picked != currentIndex()) {
        const QSignalBlocker quiet(this);
        setCurrentIndex(picked);
    }
    if (event->type() == QEvent::Wheel)
        QComboBox::wheelEvent(static_cast<QWheelEvent*>(event));
    else
        QComboBox::keyPressEvent(static_cast<QKeyEvent*>(event));
    // A step that picked nothing new leaves the list on the drive it showed.
    if (picked >= 0 && currentIndex() == picked)
        select();
}

void DriveList::startPick()
{
    m_pickAnnounced = false;
    emit volumesWanted();
}

void DriveList::fill()
{
    const QSignalBlocker quiet(this);
    const QString shownText = currentText();
    const QString shownRoot = selectedDrive();
    QList<std::pair<QString, QString>> rows; // text, root
    for (const Volume& volume : std::as_const(m_volumes))
        rows.append({displayName(displayText(volume)), volume.root});
    if (!shownRoot.isEmpty() && volumeHolding(m_volumes, m_folder) < 0 &&
        std::none_of(rows.begin(), rows.end(),
                     [&](const auto& row) { return row.second == shownRoot; })) {
        // No drive holds the folder: the one shown stays listed, since the folder list is on it.
        rows.append({shownText, shownRoot});
    }
    bool same = rows.size() == count();
    for (int i = 0; same && i < count(); ++i)
        same = itemText(i) == rows[i].first && itemData(i).toString() == rows[i].second;
    // Rows listed again as they were are left alone, the open list's highlight with them.
    const bool open = view()->isVisible();
    const QString highlighted = view()->currentIndex().data(Qt::UserRole).toString();
    if (!same) {
        clear();
        for (const auto& [text, root] : std::as_const(rows)) {
            addItem(text, root);
            setItemData(count() - 1, text, Qt::ToolTipRole);
        }
    }
    setCurrentIndex(std::max(0, findData(shownRoot)));
    select();
    if (!same && open) {
        // The open list would keep the size it was shown with, the rows that came hidden behind a
        // scroll arrow: it is laid out anew for its rows, the row it highlighted still
        // highlighted.
        QComboBox::showPopup();
        if (const int row = findData(highlighted); row >= 0)
            view()->setCurrentIndex(model()->index(row, modelColumn(), rootModelIndex()));
    }
}

void DriveList::select()
{
    const QSignalBlocker quiet(this);
    const qsizetype holder = volumeHolding(m_volumes, m_folder);
    if (holder >= 0)
        setCurrentIndex(int(holder));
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
