// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/machine_pictures.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

// Numbered names compare by their numbers: 10000.png comes after 9999.png.
bool laterName(const QString& name, const QString& than)
{
    // Length decides first, because as text "9999.png" would sort after "10000.png"; at equal
    // length, text order of digits is also their numeric order.
    if (name.size() != than.size())
        return name.size() > than.size();
    return name > than;
}

PictureFile pictureFile(const QFileInfo& info)
{
    return {info.filePath(), info.lastModified().toMSecsSinceEpoch(), info.size()};
}

} // namespace

QList<PictureFile> machinePictureFiles(const QString& snapshotFolder, const QString& machine,
                                       const Cancellation& cancellation)
{
    // The machine's name becomes a single path component below, so a name that would lead out of
    // the snapshot folder or deeper into it gives no files.
    if (snapshotFolder.isEmpty() || machine.isEmpty() || machine == u"."_s || machine == u".."_s ||
        machine.contains(u'/'))
        return {};
    const QString base = snapshotFolder + u'/' + machine;
    QList<PictureFile> files;
    std::optional<QFileInfo> newest;
    QDirIterator entries(base, {u"*.png"_s}, QDir::Files);
    for (int count = 0; count < mostSnapshotEntries && entries.hasNext(); ++count) {
        if (count % 256 == 0 && cancellation.isRequested())
            return {};
        const QFileInfo info = entries.nextFileInfo();
        // Equal times are settled by name, so the choice among the entries visited does not hang
        // on the order the directory lists them in.
        if (!newest || info.lastModified() > newest->lastModified() ||
            (info.lastModified() == newest->lastModified() &&
             laterName(info.fileName(), newest->fileName())))
            newest = info;
    }
    if (newest)
        files.append(pictureFile(*newest));
    const QFileInfo pack(base + u".png"_s);
    if (pack.isFile())
        files.append(pictureFile(pack));
    return files;
}

QImage fittedPicture(const QString& path, qreal ratio)
{
    QImageReader reader(path);
    // The bounds are checked on the reported size before any pixels are decoded; a picture whose
    // size cannot be told is refused too. The product is taken in 64 bits so that it cannot
    // overflow an int.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > largestPictureSide ||
        size.height() > largestPictureSide ||
        qint64(size.width()) * size.height() > largestPicturePixels)
        return {};
    // In megabytes: room for the largest picture at four bytes a pixel, and not more.
    reader.setAllocationLimit(int(largestPicturePixels * 4 / (1024 * 1024)));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return {};
    // The box is scaled to device pixels, so at a ratio of 2 the picture has twice the pixels each
    // way; setting the ratio on the result keeps its drawn size the same.
    const QSize box(qRound(pictureBox.width() * ratio), qRound(pictureBox.height() * ratio));
    QImage fitted = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(ratio);
    return fitted;
}

MachinePictures::MachinePictures(QObject* parent) : QObject(parent), m_queue(new WorkQueue(2, this))
{}

void MachinePictures::setFolder(const QString& snapshotFolder)
{
    if (snapshotFolder == m_folder)
        return;
    // Keys hold no folder, so pictures kept from the former one would answer for the same machine
    // in the new one unless dropped here.
    m_folder = snapshotFolder;
    const bool had = !m_kept.isEmpty();
    m_kept.clear();
    m_next.reset();
    if (m_looking != 0)
        m_queue->cancel(std::exchange(m_looking, 0));
    if (had)
        emit changed();
}

qsizetype MachinePictures::keptAt(const Key& key) const
{
    for (qsizetype at = 0; at < m_kept.size(); ++at)
        if (m_kept[at].key == key)
            return at;
    return -1;
}

// Returns at once with what is kept, perhaps null or out of date, and starts a look at the files
// each time. Calling it again on changed() does not loop: the next look finds the known file and
// reports no difference.
QImage MachinePictures::picture(const QByteArray& machine)
{
    if (m_folder.isEmpty() || machine.isEmpty())
        return {};
    const Key key{machine, qGuiApp->devicePixelRatio()};
    look(key);
    const qsizetype at = keptAt(key);
    return at < 0 ? QImage() : m_kept[at].image;
}

void MachinePictures::look(const Key& key)
{
    // One look runs at a time and only the latest request waits: with A running, asking for B and
    // then C leaves C next.
    if (m_looking != 0) {
        m_next = key;
        return;
    }
    const qsizetype at = keptAt(key);
    std::optional<PictureFile> known;
    if (at >= 0)
        known = m_kept[at].file;
    // The job works on copies of the key, known file and folder; the members change only in
    // arrived(), called from the delivery it returns.
    m_looking =
        m_queue->post([this, key, known, folder = m_folder](const Cancellation& cancellation) {
            const QList<PictureFile> files =
                machinePictureFiles(folder, QFile::decodeName(key.machine), cancellation);
            for (const PictureFile& file : files) {
                if (cancellation.isRequested())
                    return WorkQueue::Delivery();
                // An unchanged file is not decoded again; the null image tells arrived() to keep
                // the picture it has.
                if (file == known)
                    return WorkQueue::Delivery([this, key, file] { arrived(key, file, {}); });
                // A damaged or oversized file is passed over for the next.
                QImage image = fittedPicture(file.path, key.ratio);
                if (!image.isNull())
                    return WorkQueue::Delivery(
                        [this, key, file, image = std::move(image)] { arrived(key, file, image); });
            }
            return WorkQueue::Delivery([this, key] { arrived(key, std::nullopt, {}); });
        });
}

void MachinePictures::arrived(const Key& key, std::optional<PictureFile> file, const QImage& image)
{
    // Cleared before look() below, which would otherwise only put the request back in m_next.
    m_looking = 0;
    const qsizetype at = keptAt(key);
    bool differs = false;
    if (!file) {
        differs = at >= 0;
        if (at >= 0)
            m_kept.removeAt(at);
    } else if (image.isNull()) {
        // The one known: kept as the last asked for.
        if (at > 0)
            m_kept.move(at, 0);
    } else {
        differs = true;
        // The old picture goes first, so a key has one entry; the front is the latest used, and
        // the excess is dropped from the back.
        if (at >= 0)
            m_kept.removeAt(at);
        m_kept.prepend({key, *file, image});
        while (m_kept.size() > keptPictures)
            m_kept.removeLast();
    }
    if (m_next) {
        const Key next = *std::exchange(m_next, std::nullopt);
        look(next);
    }
    if (differs)
        emit changed();
    if (isSettled())
        emit settled();
}

} // namespace zendrix
