// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/folder_reading.h"

#include "browse/natural_order.h"
#include "names/name_codec.h"

#include <QDir>

#include <cstring>

using namespace Qt::StringLiterals;

namespace zendrix {

QByteArrayView NameList::bytesAt(qsizetype row) const
{
    const char* name = m_bytes.data() + m_starts[size_t(row)];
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
    m_starts.push_back(std::uint32_t(m_bytes.size()));
    // Inserted rather than resized and copied into, which would first zero the bytes.
    m_bytes.insert(m_bytes.end(), name, name + length + 1); // with its NUL
}

void NameList::sortNaturally()
{
    m_bytes.shrink_to_fit();
    m_starts = naturalOrder(m_bytes, m_starts);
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
