// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/directory_list.h"

#include "browse/folder_chain_model.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

// Draws each row indented by its depth, so that the chain of ancestors reads as a staircase.
class IndentingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + indentation(option, index));
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indentation(option, index), 0);
    }

private:
    static int indentation(const QStyleOptionViewItem& option, const QModelIndex& index)
    {
        // The lists are narrow: one character a level, and deep paths stop indenting after a
        // while, so that their names stay in sight.
        constexpr int deepest = 8;
        const int depth = std::min(index.data(FolderChainModel::DepthRole).toInt(), deepest);
        return depth * option.fontMetrics.averageCharWidth();
    }
};

// The program's own folder pictures: asking the style for its folder icons means searching the
// icon themes, which takes longer than everything else the window does at start-up.
QIcon folderIcon(QStringView state)
{
    QIcon icon;
    for (int size : {16, 32})
        icon.addFile(u":/pictures/folder-%1-%2.png"_s.arg(state).arg(size), QSize(size, size));
    return icon;
}

} // namespace

DirectoryList::DirectoryList(QWidget* parent)
    : UniformListView(parent),
      m_folders(new FolderChainModel(folderIcon(u"open"), folderIcon(u"closed"), this)),
      m_reader(new FolderReader(this))
{
    setModel(m_folders);
    setIconSize(QSize(16, 16)); // small rows; the 32-pixel pictures serve high-DPI screens
    setItemDelegate(new IndentingDelegate(this));
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAccessibleName(tr("Folders"));
    connect(this, &QAbstractItemView::doubleClicked, this, &DirectoryList::open);
}

QString DirectoryList::path() const
{
    return m_folders->shown().path;
}

const ShownFolder& DirectoryList::shown() const
{
    return m_folders->shown();
}

void DirectoryList::show(const ShownFolder& folder)
{
    m_volumes = folder.reading.volumes;
    m_folders->show(folder);
    const QModelIndex shown = m_folders->index(m_folders->pathRow());
    setCurrentIndex(shown);
    scrollTo(shown);
    followShown();
}

void DirectoryList::setPath(const QString& path)
{
    read({path}, Reading::Open);
}

void DirectoryList::openDrive(const QString& root)
{
    read({root, root}, Reading::Open);
}

void DirectoryList::followShown()
{
    m_reader->follow(shown(), [this] {
        // Read again as an open of a folder of the list is: a folder gone is told, then the
        // nearest folder above it that is there is shown.
        if (!path().isEmpty())
            read({path()}, Reading::Follow);
    });
}

bool DirectoryList::isReading() const
{
    return m_reader->isReading();
}

void DirectoryList::read(const ReadRequest& request, Reading reading)
{
    m_reader->read(request, [this, reading](const ShownFolder& folder) {
        m_volumes = folder.reading.volumes;
        if (!folder.reading.succeeded()) {
            // The message comes first; then a row that has gone (a folder removed while shown)
            // goes from the list too.
            emit openFailed(folder.path, folder.reading.failure, reading == Reading::Follow);
            if (reading != Reading::Open && !path().isEmpty())
                rereadShown();
            return;
        }
        if (reading == Reading::Follow && folder.path == path())
            showKeepingPlace(folder);
        else
            show(folder);
        emit changed();
    });
    emit opening(request.path);
}

void DirectoryList::rereadShown()
{
    const QString shownPath = path();
    m_reader->read({shownPath, {}, true}, [this, shownPath](const ShownFolder& folder) {
        m_volumes = folder.reading.volumes;
        // Nothing is told: at worst the root is shown, read or not.
        if (folder.path == shownPath)
            showKeepingPlace(folder);
        else
            show(folder);
        emit changed();
    });
    emit opening(shownPath);
}

void DirectoryList::showKeepingPlace(const ShownFolder& folder)
{
    const QString highlighted = currentIndex().data(PathRole).toString();
    const int highlightedRow = currentIndex().row();
    const int place = verticalScrollBar()->value();
    m_folders->show(folder);
    // Laid out now, so that the place is set against the new rows.
    executeDelayedItemsLayout();
    // A highlighted folder that has gone leaves its highlight to the folder now in its row.
    int row = m_folders->rowOf(highlighted);
    if (row < 0 && highlightedRow >= 0)
        row = std::min(highlightedRow, m_folders->rowCount() - 1);
    if (row >= 0)
        setCurrentIndex(m_folders->index(row));
    verticalScrollBar()->setValue(place);
    followShown();
}

void DirectoryList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        open(currentIndex());
        event->accept();
        return;
    }
    UniformListView::keyPressEvent(event);
}

void DirectoryList::open(const QModelIndex& row)
{
    if (row.isValid())
        read({row.data(PathRole).toString()}, Reading::OpenOfARow);
}

} // namespace zendrix
