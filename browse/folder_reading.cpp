// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/folder_reading.h"

#include "browse/natural_order.h"
#include "names/name_codec.h"

#include <QDir>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace zendrix {

QByteArrayView NameList::bytesAt(qsizetype row) const
{
    const char* name = bytesFrom(m_starts[size_t(row)]);
    return QByteArrayView(name, qsizetype(std::strlen(name)));
}

QString NameList::nameAt(qsizetype row) const
{
    return decodeName(bytesAt(row));
}

qsizetype NameList::rowOf(QByteArrayView name) const
{
    for (qsizetype row = 0; row < size(); ++row) {
        if (bytesAt(row) == name)
            return row;
    }
    return -1;
}

void NameList::append(const char* name, size_t length)
{
    if (m_lastBlockUsed + length + 1 > m_lastBlockSize) {
        // Small folders take small blocks; a name is at most a few hundred bytes.
        m_lastBlockSize = std::clamp<size_t>(2 * m_lastBlockSize,
                                             std::max<size_t>(4096, length + 1), largestBlock);
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(m_lastBlockSize));
        m_lastBlockUsed = 0;
    }
    m_starts.push_back(std::uint32_t((m_blocks.size() - 1) << offsetBits | m_lastBlockUsed));
    std::memcpy(m_blocks.back().get() + m_lastBlockUsed, name, length);
    m_blocks.back()[m_lastBlockUsed + length] = '\0';
    m_lastBlockUsed += length + 1;
}

void NameList::sortNaturally()
{
    // The last block keeps what it holds and no more.
    if (!m_blocks.empty() && m_lastBlockUsed < m_lastBlockSize) {
        auto last = std::make_unique_for_overwrite<char[]>(m_lastBlockUsed);
        std::memcpy(last.get(), m_blocks.back().get(), m_lastBlockUsed);
        m_blocks.back() = std::move(last);
        m_lastBlockSize = m_lastBlockUsed;
    }
    m_starts.shrink_to_fit();
    naturalSort(m_starts, [this](std::uint32_t start) {
        const char* name = bytesFrom(start);
        return QByteArrayView(name, qsizetype(std::strlen(name)));
    });
}

QString absoluteCleanPath(const QString& path)
{
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path);
    return QDir::cleanPath(currentFolderPath() + u'/' + path);
}

QString parentFolder(const QString& path)
{
    const qsizetype separator = path.lastIndexOf(u'/');
    return separator <= 0 ? u"/"_s : path.first(separator);
}

ShownFolder readStartFolder()
{
    // Nobody is told at start-up: the groups just start where they can.
    ShownFolder start{absoluteCleanPath(currentFolderPath()), {}};
    for (;;) {
        start.reading = readFolder(start.path);
        const QString parent = parentFolder(start.path);
        if (start.reading.succeeded() || parent == start.path)
            return start;
        start.path = parent;
    }
}

} // namespace zendrix
