// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

namespace zendrix {

// The machine that a ROM file of this name (its bytes) runs, the one name its title and its
// verdict go by (handoff::machineOfRomFile()); empty when Start Game runs no game from it.
QByteArray machineOfRomFile(QByteArrayView fileName);

// The machines an emulator knows, by short name, with their titles: what the ROM file list shows
// a file's title by, and what the emulator's adapter answers. Kept compact for the 45,000
// machines of today's emulator (about 2.1 MB): every "name\ttitle\n" back to back in one buffer,
// and where each starts, in the bytes' order of the names; no text is made until a title is
// asked for.
class MachineTitles
{
public:
    // From the adapter's answer to --titles (handoff/mame_handoff.h): one machine a line, its
    // name, a tab and its title (UTF-8). A line without a tab, or with an empty name, is passed
    // over; of a name listed twice, the first title counts. The line that tells the emulator's
    // snapshot folder (handoff::parseSnapshotFolderLine()) gives snapshotFolder(); of two, the
    // last counts.
    static MachineTitles fromListing(QByteArrayView listing);

    qsizetype size() const { return qsizetype(m_starts.size()); }
    bool isEmpty() const { return m_starts.empty(); }
    // The title of the machine whose name has exactly these bytes; empty when there is none.
    QString titleOf(QByteArrayView name) const;
    // Where the emulator saves its snapshots, an absolute path; empty when its adapter did not
    // tell.
    const QString& snapshotFolder() const { return m_snapshotFolder; }
    // The bytes the store holds, for the memory it keeps.
    std::size_t storedBytes() const;
    // Every line kept, in the order they were listed, as fromListing() reads them again: what the
    // cache keeps of them.
    QByteArrayView listing() const
    {
        return QByteArrayView(m_bytes.data(), qsizetype(m_bytes.size()));
    }

private:
    QByteArrayView nameAt(std::uint32_t start) const;

    std::vector<char> m_bytes;
    std::vector<std::uint32_t> m_starts;
    QString m_snapshotFolder;
};

} // namespace zendrix
