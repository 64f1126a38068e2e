// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's two large pictures are stored as the window draws them, so that showing one
// needs no decoding: Qt's image readers decode and convert row by row, which took a tenth of the
// window's start-up. A stored picture is its width and height (32 bits each, the machine's byte
// order) followed by its rows of 32-bit pixels in QImage::Format_RGB32; the build writes it for
// the machine it builds for.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <cstring>

namespace zendrix {

inline QByteArray storedPicture(const QImage& picture)
{
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    const std::uint32_t size[2] = {std::uint32_t(pixels.width()), std::uint32_t(pixels.height())};
    QByteArray bytes(reinterpret_cast<const char*>(size), sizeof size);
    for (int y = 0; y < pixels.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), pixels.width() * 4);
    return bytes;
}

// The name under which a stretched picture is also stored ready-scaled to `size`, smoothly, as
// a label stretching it would scale it: "pictures/author.picture" at 200 x 120 is
// "pictures/author-200x120.picture". Scaling it when the window is first drawn took a twentieth
// of the window's start-up.
inline QString readyScaledPicture(const QString& picture, QSize size)
{
    const qsizetype dot = picture.lastIndexOf(u'.');
    return picture.left(dot) + u'-' + QString::number(size.width()) + u'x' +
           QString::number(size.height()) + picture.mid(dot);
}

inline QImage readyScaled(const QImage& picture, QSize size)
{
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The picture in `bytes`, which it shares: `bytes` must outlive it. Null when `bytes` is not a
// stored picture.
inline QImage storedPictureImage(QByteArrayView bytes)
{
    std::uint32_t size[2];
    if (bytes.size() < qsizetype(sizeof size))
        return {};
    std::memcpy(size, bytes.data(), sizeof size);
    const qsizetype pixels = qsizetype(size[0]) * size[1];
    if (size[0] == 0 || size[0] > 16384 || size[1] > 16384 ||
        bytes.size() != qsizetype(sizeof size) + pixels * 4)
        return {};
    return QImage(reinterpret_cast<const uchar*>(bytes.data()) + sizeof size, int(size[0]),
                  int(size[1]), int(size[0]) * 4, QImage::Format_RGB32);
}

} // namespace zendrix
