// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace zendrix::testing {

// A ZIP archive that holds one file, stored as it is; its CRC-32 is given, not computed here.
inline QByteArray storedZip(const QByteArray& name, const QByteArray& content, quint32 crc)
{
    QByteArray zip;
    const auto append = [&zip](quint32 value, int size) {
        for (int byte = 0; byte < size; ++byte)
            zip.append(char((value >> (8 * byte)) & 0xFF));
    };
    const auto size = quint32(content.size());
    const auto entryFields = [&] {
        append(10, 2); // version needed
        append(0, 2);  // flags
        append(0, 2);  // stored
        append(0, 4);  // time and date
        append(crc, 4);
        append(size, 4);
        append(size, 4);
        append(quint32(name.size()), 2);
        append(0, 2); // extra field
    };
    append(0x04034b50, 4);
    entryFields();
    zip += name + content;
    const auto directoryStart = quint32(zip.size());
    append(0x02014b50, 4);
    append(20, 2); // made by
    entryFields();
    append(0, 2); // comment
    append(0, 2); // disk
    append(0, 2); // internal attributes
    append(0, 4); // external attributes
    append(0, 4); // the entry's offset
    zip += name;
    const quint32 directorySize = quint32(zip.size()) - directoryStart;
    append(0x06054b50, 4);
    append(0, 4); // this disk, the directory's disk
    append(1, 2);
    append(1, 2);
    append(directorySize, 4);
    append(directoryStart, 4);
    append(0, 2); // comment
    return zip;
}

} // namespace zendrix::testing
