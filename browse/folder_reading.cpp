// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/folder_reading.h"

#include "browse/natural_order.h"
#include "names/name_codec.h"

#include <QDir>

#include <algorithm>
#include <cstring>
#include <thread>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

// A case-folded code unit as one byte: ASCII as itself, anything else as 0x80 and seven bits of
// it. Equal units give equal bytes, so unequal bytes tell that two texts differ.
std::uint32_t searchByte(char32_t folded)
{
    return folded < 0x80 ? folded : 0x80 | ((folded ^ (folded >> 7) ^ (folded >> 14)) & 0x7F);
}

// The first four UTF-16 units of `text`, case-folded as QString's comparison without case folds
// them (a surrogate pair as its code point, at its second unit), one byte each from the lowest;
// 0 for each unit the text does not have.
std::uint32_t searchPrefix(QStringView text)
{
    std::uint32_t prefix = 0;
    char16_t last = 0;
    for (qsizetype at = 0; at < std::min<qsizetype>(4, text.size()); ++at) {
        const char16_t unit = text[at].unicode();
        const char32_t folded = QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(last)
                                    ? QChar::toCaseFolded(QChar::surrogateToUcs4(last, unit))
                                    : QChar::toCaseFolded(char32_t(unit));
        last = unit;
        prefix |= searchByte(folded) << (8 * at);
    }
    return prefix;
}

// searchPrefix() of a name's display form. Four characters take at most 16 bytes.
std::uint32_t namePrefix(QByteArrayView name)
{
    const qsizetype length = std::min<qsizetype>(4, name.size());
    std::uint32_t prefix = 0;
    for (qsizetype at = 0; at < length; ++at) {
        const auto byte = static_cast<unsigned char>(name[at]);
        // Printable ASCII shows as itself; anything else takes the long way.
        if (byte < 0x20 || byte >= 0x7F)
            return searchPrefix(
                displayName(decodeName(name.first(std::min<qsizetype>(16, name.size())))));
        prefix |= std::uint32_t(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte) << (8 * at);
    }
    return prefix;
}

} // namespace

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

qsizetype NameList::firstStartingWith(QStringView text, qsizetype from, bool wrap,
                                      Qt::CaseSensitivity sensitivity) const
{
    // The prefixes rule out almost every row at a glance; the rows they let through are compared
    // as they are shown.
    const qsizetype compared = std::min<qsizetype>(4, text.size());
    const std::uint32_t mask =
        compared == 4 ? ~std::uint32_t(0) : (std::uint32_t(1) << (8 * compared)) - 1;
    const std::uint32_t wanted = searchPrefix(text) & mask;
    const bool prefixed = m_prefixes.size() == m_starts.size();
    const auto search = [&](qsizetype first, qsizetype end) -> qsizetype {
        for (qsizetype row = first; row < end; ++row) {
            if ((!prefixed || (m_prefixes[size_t(row)] & mask) == wanted) &&
                displayName(nameAt(row)).startsWith(text, sensitivity))
                return row;
        }
        return -1;
    };
    from = std::clamp<qsizetype>(from, 0, size());
    const qsizetype found = search(from, size());
    return found >= 0 || !wrap ? found : search(0, from);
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

bool NameList::sortNaturally(const Cancellation& cancellation)
{
    // The last block keeps what it holds and no more.
    if (!m_blocks.empty() && m_lastBlockUsed < m_lastBlockSize) {
        auto last = std::make_unique_for_overwrite<char[]>(m_lastBlockUsed);
        std::memcpy(last.get(), m_blocks.back().get(), m_lastBlockUsed);
        m_blocks.back() = std::move(last);
        m_lastBlockSize = m_lastBlockUsed;
    }
    m_starts.shrink_to_fit();
    const bool sorted = naturalSort(
        m_starts,
        [this](std::uint32_t start) {
            const char* name = bytesFrom(start);
            return QByteArrayView(name, qsizetype(std::strlen(name)));
        },
        cancellation);
    if (!sorted)
        return false;
    m_prefixes.resize(m_starts.size());
    for (qsizetype row = 0; row < size(); ++row)
        m_prefixes[size_t(row)] = namePrefix(bytesAt(row));
    return true;
}

FolderContentsBuilder::FolderContentsBuilder() : m_contents(std::make_shared<FolderContents>()) {}

void FolderContentsBuilder::add(EntryKind kind, const char* name, size_t length)
{
    (kind == EntryKind::File ? m_contents->files : m_contents->folders).append(name, length);
}

void FolderContentsBuilder::endBatch() {}

std::shared_ptr<const FolderContents>
FolderContentsBuilder::finish(const Cancellation& cancellation)
{
    // The two lists sorted side by side, but for a small folder, whose sort costs less than
    // starting a thread.
    constexpr qsizetype fewEnoughForOneThread = 4096;
    FolderContents& contents = *m_contents;
    bool sorted = false;
    if (contents.folders.size() + contents.files.size() <= fewEnoughForOneThread) {
        sorted = contents.folders.sortNaturally(cancellation) &&
                 contents.files.sortNaturally(cancellation);
    } else {
        bool foldersSorted = false;
        std::thread folders([&] { foldersSorted = contents.folders.sortNaturally(cancellation); });
        sorted = contents.files.sortNaturally(cancellation);
        folders.join();
        sorted = sorted && foldersSorted;
    }
    if (!sorted)
        return nullptr;
    return std::move(m_contents);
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

ShownFolder readNearestReadable(const QString& path, const FolderSource& read,
                                const Cancellation& cancellation)
{
    // Nobody is told: the lists just go where they can.
    ShownFolder nearest{absoluteCleanPath(path), {}};
    for (;;) {
        nearest.reading = read(nearest.path, cancellation);
        const QString parent = parentFolder(nearest.path);
        if (nearest.reading.succeeded() || parent == nearest.path || cancellation.isRequested())
            return nearest;
        nearest.path = parent;
    }
}

ShownFolder readStartFolder()
{
    return readNearestReadable(u"."_s, [](const QString& folder, const Cancellation& cancellation) {
        return readFolder(folder, cancellation);
    });
}

} // namespace zendrix
