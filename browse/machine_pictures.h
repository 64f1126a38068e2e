// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browse/work_queue.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include <optional>

namespace zendrix {

// The most a picture beside a tooltip's text takes, in the window's (logical) pixels.
inline constexpr QSize pictureBox{240, 180};
// A picture wider or taller than this, or of more pixels than largestPicturePixels, is not
// decoded: a picture pack's or a snapshot's are a small part of it.
inline constexpr int largestPictureSide = 8192;
inline constexpr qint64 largestPicturePixels = qint64(4096) * 4096;
// A machine's snapshot folder with more entries than this is looked through no further.
inline constexpr int mostSnapshotEntries = 10'000;

// One picture file as found: its path, when it was last changed and its size, which together
// tell whether it is the one already decoded.
struct PictureFile
{
    QString path;
    qint64 modified = 0; // milliseconds since the epoch
    qint64 size = -1;
    bool operator==(const PictureFile&) const = default;
};

// The files that may picture a machine in the emulator's snapshot folder, best first: its newest
// snapshot (the emulator saves them as MACHINE/NNNN.png: the .png last changed, of two changed at
// once the one of the higher number), then the picture named after it (MACHINE.png, as picture
// packs name them). None for an empty folder or a machine that names no file of its own
// ("", ".", "..", one with a "/"). Asks the file system: not for the window's thread.
QList<PictureFile> machinePictureFiles(const QString& snapshotFolder, const QString& machine,
                                       const Cancellation& cancellation);

// The picture of the file, scaled smoothly and in proportion to fit pictureBox at `ratio` device
// pixels a window pixel, and marked with that device pixel ratio, so that it is drawn sharp;
// null when the file is no picture Qt can read, is damaged, or is larger than
// largestPictureSide or largestPicturePixels, which is known before its pixels are decoded.
QImage fittedPicture(const QString& path, qreal ratio);

// The pictures of machines, found, decoded and scaled on a work queue of their own, so that a
// share that stops answering holds no other work; a few kept, the last asked for. picture()
// answers at once with what is known and looks again in the background, so that a picture saved
// while the window is open is shown at the next ask; changed() tells that an answer differs.
// One look is under way at a time, and of the asks meanwhile only the last is looked at next.
class MachinePictures : public QObject
{
    Q_OBJECT

public:
    // How many scaled pictures are kept.
    static constexpr int keptPictures = 8;

    explicit MachinePictures(QObject* parent = nullptr);

    // The emulator's snapshot folder, an absolute path; empty for none. The pictures known are
    // dropped, and a look under way is stopped.
    void setFolder(const QString& snapshotFolder);
    const QString& folder() const { return m_folder; }
    // The machine's picture as last found, at the application's device pixel ratio; null when
    // none is known (yet). Looks again in the background.
    QImage picture(const QByteArray& machine);
    // Whether no look is under way or waiting.
    bool isSettled() const { return m_looking == 0 && !m_next; }

signals:
    // A look found a picture other than the one known, or none where one was known.
    void changed();
    // Every look asked for has come back.
    void settled();

private:
    struct Key
    {
        QByteArray machine;
        qreal ratio = 1;
        bool operator==(const Key&) const = default;
    };
    struct Kept
    {
        Key key;
        PictureFile file;
        QImage image;
    };

    void look(const Key& key);
    // What a look found: nothing when there is no picture; `file` alone when it is the one known.
    void arrived(const Key& key, std::optional<PictureFile> file, const QImage& image);
    qsizetype keptAt(const Key& key) const;

    WorkQueue* m_queue;
    QString m_folder;
    // The last asked for first.
    QList<Kept> m_kept;
    WorkQueue::Ticket m_looking = 0;
    std::optional<Key> m_next;
};

} // namespace zendrix
