// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/folder_reading.h"

#include "browse/natural_key.h"
#include "browse/natural_order.h"
#include "names/name_codec.h"

#include <QDir>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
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

// 0x80 in each byte of `bytes` that lies strictly between `low` and `high`, for bytes below 0x80
// ("hasbetween", from Sean Eron Anderson's Bit Twiddling Hacks); exact byte by byte.
constexpr std::uint32_t bytesBetween(std::uint32_t bytes, std::uint32_t low, std::uint32_t high)
{
    constexpr std::uint32_t ones = 0x01010101;
    constexpr std::uint32_t sevenBits = ones * 0x7F;
    return (ones * (127 + high) - (bytes & sevenBits)) & ~bytes &
           ((bytes & sevenBits) + ones * (127 - low)) & (ones * 0x80);
}

// searchPrefix() of a name whose first four characters are each printable ASCII or two bytes of
// UTF-8 that a name shows as they are (U+00A0 to U+07FF: the accented Latin letters, Greek,
// Cyrillic, Hebrew and Arabic), decoded here rather than through a QString, which took most of
// the prefixes' time in a folder of accented names; nullopt for any other name.
std::optional<std::uint32_t> twoBytePrefix(QByteArrayView name)
{
    std::uint32_t prefix = 0;
    qsizetype at = 0;
    for (int unit = 0; unit < 4 && at < name.size(); ++unit) {
        const auto lead = static_cast<unsigned char>(name[at]);
        const auto next = at + 1 < name.size() ? static_cast<unsigned char>(name[at + 1]) : 0;
        char32_t codePoint = 0;
        if (lead >= 0x20 && lead < 0x7F) {
            codePoint = lead;
            at += 1;
        } else if (lead >= 0xC2 && lead <= 0xDF && (next & 0xC0) == 0x80 &&
                   (lead > 0xC2 || next >= 0xA0)) {
            codePoint = char32_t(lead & 0x1F) << 6 | (next & 0x3F);
            at += 2;
        } else {
            return std::nullopt;
        }
        prefix |= searchByte(QChar::toCaseFolded(codePoint)) << (8 * unit);
    }
    return prefix;
}

// searchPrefix() of a name's display form. Four characters take at most 16 bytes.
std::uint32_t namePrefix(QByteArrayView name)
{
    const qsizetype length = std::min<qsizetype>(4, name.size());
    // The first four bytes at once, the first in the lowest bits, zeros past the name.
    std::uint32_t bytes = 0;
    if (length == 4) {
        bytes = qFromLittleEndian<std::uint32_t>(name.data());
    } else {
        for (qsizetype at = length; at-- > 0;)
            bytes = bytes << 8 | static_cast<unsigned char>(name[at]);
    }
    // Printable ASCII shows as itself, in lower case; anything else takes the long way.
    const std::uint32_t used =
        length == 4 ? ~std::uint32_t(0) : (std::uint32_t(1) << (8 * length)) - 1;
    const std::uint32_t printable = bytesBetween(bytes, 0x1F, 0x7F) & ~bytes;
    if (printable != (0x80808080 & used)) {
        if (const std::optional<std::uint32_t> prefix = twoBytePrefix(name))
            return *prefix;
        return searchPrefix(
            displayName(decodeName(name.first(std::min<qsizetype>(16, name.size())))));
    }
    return bytes | bytesBetween(bytes, 'A' - 1, 'Z' + 1) >> 2;
}

// The characters of a name: the bytes that begin one in UTF-8, a stray byte counting as one.
// Eight bytes at a time, since every name of a folder is counted as it is read.
std::size_t characterCount(const char* name, std::size_t length)
{
    // 1 in each byte 10xxxxxx, which continues a character, summed by the multiplication into
    // the top byte (at most eight).
    const auto following = [](std::uint64_t bytes) {
        const std::uint64_t marks = (bytes & ~(bytes << 1) & 0x8080808080808080) >> 7;
        return std::size_t((marks * 0x0101010101010101) >> 56);
    };
    std::size_t continuing = 0;
    std::size_t at = 0;
    std::uint64_t bytes;
    for (; at + 8 <= length; at += 8) {
        std::memcpy(&bytes, name + at, 8);
        continuing += following(bytes);
    }
    if (at < length && length >= 8) {
        // The last eight bytes, less those already counted.
        std::memcpy(&bytes, name + length - 8, 8);
        const std::size_t counted = 8 * (8 - (length - at));
        bytes = std::endian::native == std::endian::little ? bytes >> counted : bytes << counted;
        continuing += following(bytes);
    } else {
        for (; at < length; ++at)
            continuing += (std::uint8_t(name[at]) & 0xC0) == 0x80 ? 1 : 0;
    }
    return length - continuing;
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

const char* NameList::append(const char* name, size_t length)
{
    if (m_lastBlockUsed + length + 1 > m_lastBlockSize) {
        // Small folders take small blocks; a name is at most a few hundred bytes.
        m_lastBlockSize = std::clamp<size_t>(2 * m_lastBlockSize,
                                             std::max<size_t>(4096, length + 1), largestBlock);
        auto* block = static_cast<char*>(std::malloc(m_lastBlockSize));
        if (!block)
            throw std::bad_alloc();
        m_blocks.emplace_back(block);
        m_lastBlockUsed = 0;
    }
    const std::size_t characters = characterCount(name, length);
    if (m_starts.empty() || characters > m_longestLength) {
        m_longestLength = characters;
        m_longestAdded = m_starts.size();
        m_longestRow = qsizetype(m_starts.size());
    }
    m_starts.push_back(std::uint32_t((m_blocks.size() - 1) << offsetBits | m_lastBlockUsed));
    char* kept = m_blocks.back().get() + m_lastBlockUsed;
    std::memcpy(kept, name, length);
    kept[length] = '\0';
    m_lastBlockUsed += length + 1;
    return kept;
}

void NameList::trim()
{
    // The last block keeps what it holds and no more; a block that shrinks stays where it is.
    if (!m_blocks.empty() && m_lastBlockUsed < m_lastBlockSize) {
        if (auto* kept = static_cast<char*>(std::realloc(m_blocks.back().get(), m_lastBlockUsed))) {
            (void)m_blocks.back().release();
            m_blocks.back().reset(kept);
            m_lastBlockSize = m_lastBlockUsed;
        }
    }
    m_starts.shrink_to_fit();
}

void NameList::arrange(std::vector<std::uint32_t> order, const std::vector<std::uint32_t>& prefixes)
{
    // The order becomes the starts, in its own place.
    m_prefixes.resize(order.size());
    for (size_t row = 0; row < order.size(); ++row) {
        m_prefixes[row] = prefixes[order[row]];
        if (order[row] == m_longestAdded)
            m_longestRow = qsizetype(row);
        order[row] = m_starts[order[row]];
    }
    m_starts = std::move(order);
    trim();
}

bool NameList::sortNaturally(const Cancellation& cancellation)
{
    trim();
    const std::uint32_t longest = m_starts.empty() ? 0 : m_starts[m_longestAdded];
    const bool sorted = naturalSort(
        m_starts,
        [this](std::uint32_t start) {
            const char* name = bytesFrom(start);
            return QByteArrayView(name, qsizetype(std::strlen(name)));
        },
        cancellation);
    if (!sorted)
        return false;
    if (!m_starts.empty())
        m_longestRow =
            qsizetype(std::find(m_starts.begin(), m_starts.end(), longest) - m_starts.begin());
    // The names are fetched in the new order, one cache miss each in a large folder: spread over
    // the threads the sort used.
    m_prefixes.resize(m_starts.size());
    const auto prefixes = [this](size_t first, size_t end) {
        for (size_t row = first; row < end; ++row)
            m_prefixes[row] = namePrefix(bytesAt(qsizetype(row)));
    };
    constexpr size_t fewEnoughForOneThread = 65536;
    const size_t count = m_starts.size();
    const size_t threads =
        count < fewEnoughForOneThread ? 1 : size_t(std::clamp(QThread::idealThreadCount(), 1, 8));
    std::vector<std::thread> helpers;
    for (size_t part = 1; part < threads; ++part)
        helpers.emplace_back(prefixes, count * part / threads, count * (part + 1) / threads);
    prefixes(0, count / threads);
    for (std::thread& helper : helpers)
        helper.join();
    return true;
}

namespace {

// As large as a buffer the kernel fills with entries in one call is worth making: a smaller one
// makes it walk a large folder's index in many more calls.
constexpr std::size_t batchBytes = 256 * 1024;
// A list of some hundred thousand names has its keys made as its names come, which takes about
// 40 bytes a name until the sort; a larger one has them made as it is sorted, in groups that take
// little memory each (natural_order.h).
constexpr std::size_t keyedAtMost = std::size_t(1) << 18;

using Batch = std::pair<std::unique_ptr<char[]>, std::size_t>;

} // namespace

// What a reading's lists get besides their names while they come, their keys and their prefixes
// for the search, in the order they came (no order once a list has too many names for that); and
// the buffers read into. Kept by a reading memory from one reading to the next.
struct ReadingMemory::Room
{
    struct List
    {
        std::optional<NaturalOrderBuilder> order{std::in_place};
        std::vector<std::uint32_t> prefixes;
    };
    std::array<List, 2> lists;
    std::vector<std::unique_ptr<char[]>> buffers;
};

ReadingMemory::ReadingMemory() = default;

ReadingMemory::~ReadingMemory() = default;

std::unique_ptr<ReadingMemory::Room> ReadingMemory::take()
{
    const std::lock_guard lock(m_mutex);
    return std::move(m_kept);
}

void ReadingMemory::keep(std::unique_ptr<Room> room)
{
    std::unique_ptr<Room> replaced;
    const std::lock_guard lock(m_mutex);
    replaced = std::exchange(m_kept, std::move(room));
}

// Sorts out the batches on a thread of its own, in the order they were read, and sorts the lists
// once the last one is in: the thread that made the keys has them in its caches.
class FolderContentsBuilder::Sorter
{
public:
    // One being read, one being sorted out and one waiting, should the reading get ahead.
    static constexpr int buffers = 3;

    explicit Sorter(FolderContentsBuilder& builder) : m_builder(builder)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~Sorter() { finish(); }
    Sorter(const Sorter&) = delete;
    Sorter& operator=(const Sorter&) = delete;

    std::unique_ptr<char[]> freeBuffer()
    {
        std::unique_lock lock(m_mutex);
        if (m_free.empty() && m_made < buffers) {
            ++m_made;
            lock.unlock();
            return m_builder.newBuffer();
        }
        m_freed.wait(lock, [this] { return !m_free.empty(); });
        std::unique_ptr<char[]> buffer = std::move(m_free.back());
        m_free.pop_back();
        return buffer;
    }

    // A batch to sort out, in a buffer of freeBuffer()'s unless `adopted`.
    void add(Batch batch, bool adopted = false)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_batches.push_back(std::move(batch));
            m_made += adopted ? 1 : 0;
        }
        m_wake.notify_one();
    }

    // The buffers, every batch sorted out (after finish()).
    std::vector<std::unique_ptr<char[]>> takeBuffers() { return std::exchange(m_free, {}); }

    // Returns once every batch is sorted out and the lists sorted; whether they are.
    bool finish()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        return m_sorted;
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_done || !m_batches.empty(); });
            if (m_batches.empty())
                break;
            Batch batch = std::move(m_batches.front());
            m_batches.pop_front();
            lock.unlock();
            if (!m_builder.m_cancellation.isRequested())
                m_builder.m_sortOut(QByteArrayView(batch.first.get(), qsizetype(batch.second)),
                                    m_builder);
            lock.lock();
            m_free.push_back(std::move(batch.first));
            m_freed.notify_one();
        }
        lock.unlock();
        m_sorted = !m_builder.m_cancellation.isRequested() && m_builder.sortLists();
    }

    FolderContentsBuilder& m_builder;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_freed;
    std::deque<Batch> m_batches;
    std::vector<std::unique_ptr<char[]>> m_free;
    int m_made = 0;
    bool m_done = false;
    bool m_sorted = false;
    std::thread m_thread;
};

FolderContentsBuilder::FolderContentsBuilder(const Cancellation& cancellation, SortOut sortOut,
                                             ReadingMemory* memory)
    : m_cancellation(cancellation), m_sortOut(std::move(sortOut)), m_memory(memory),
      m_contents(std::make_shared<FolderContents>()), m_room(memory ? memory->take() : nullptr)
{
    if (!m_room)
        m_room = std::make_unique<ReadingMemory::Room>();
    for (ReadingMemory::Room::List& list : m_room->lists) {
        if (!list.order)
            list.order.emplace();
    }
}

FolderContentsBuilder::~FolderContentsBuilder() = default;

std::unique_ptr<char[]> FolderContentsBuilder::newBuffer()
{
    if (m_room->buffers.empty())
        return std::make_unique_for_overwrite<char[]>(batchBytes);
    std::unique_ptr<char[]> buffer = std::move(m_room->buffers.back());
    m_room->buffers.pop_back();
    return buffer;
}

std::span<char> FolderContentsBuilder::buffer()
{
    m_reading = m_sorter ? m_sorter->freeBuffer() : newBuffer();
    return {m_reading.get(), batchBytes};
}

void FolderContentsBuilder::batchRead(std::size_t size)
{
    if (m_sorter) {
        m_sorter->add({std::move(m_reading), size});
        return;
    }
    m_read.emplace_back(std::move(m_reading), size);
    // A folder of one batch is small: it is sorted out once it is read, with no thread started.
    if (m_read.size() < 2)
        return;
    // A folder of several batches may have many names: room is made for as many as are keyed,
    // in memory that costs nothing until it is used, so that no record is copied as they come.
    for (ReadingMemory::Room::List& list : m_room->lists) {
        if (list.order) {
            list.order->reserve(keyedAtMost);
            list.prefixes.reserve(keyedAtMost);
        }
    }
    try {
        m_sorter = std::make_unique<Sorter>(*this);
    } catch (const std::system_error&) {
        // No thread: what is read is sorted out here and now.
        sortOutInline();
        return;
    }
    for (Batch& batch : std::exchange(m_read, {}))
        m_sorter->add(std::move(batch), true);
}

void FolderContentsBuilder::sortOutInline()
{
    for (const Batch& batch : std::exchange(m_read, {})) {
        if (!m_cancellation.isRequested())
            m_sortOut(QByteArrayView(batch.first.get(), qsizetype(batch.second)), *this);
    }
}

std::shared_ptr<const FolderContents> FolderContentsBuilder::finish()
{
    bool sorted = false;
    // What a large reading used is left for the next, when it is of a size that keys its names
    // as they come; the rest is freed.
    bool kept = false;
    if (m_sorter) {
        sorted = m_sorter->finish();
        kept = sorted && std::all_of(m_room->lists.begin(), m_room->lists.end(),
                                     [](const ReadingMemory::Room::List& list) {
                                         return list.order.has_value();
                                     });
        if (kept) {
            m_room->buffers = m_sorter->takeBuffers();
            m_room->buffers.push_back(std::move(m_reading));
        }
        m_sorter.reset();
    } else {
        sortOutInline();
        sorted = !m_cancellation.isRequested() && sortLists();
    }
    if (m_memory)
        m_memory->keep(kept ? std::move(m_room) : nullptr);
    if (!sorted)
        return nullptr;
    return std::move(m_contents);
}

void FolderContentsBuilder::add(EntryKind kind, const char* name, std::size_t length)
{
    NameList& names = kind == EntryKind::File ? m_contents->files : m_contents->folders;
    names.append(name, length);
    ReadingMemory::Room::List& list = m_room->lists[size_t(kind)];
    if (!list.order)
        return;
    if (list.prefixes.size() == keyedAtMost) {
        list.order.reset();
        list.prefixes = {};
        return;
    }
    const QByteArrayView bytes(name, qsizetype(length));
    list.order->add(bytes);
    list.prefixes.push_back(namePrefix(bytes));
}

bool FolderContentsBuilder::sortLists()
{
    NameList* const names[] = {&m_contents->folders, &m_contents->files};
    // A list of too many names to key as they came is sorted in groups, keyed as it is sorted:
    // the memory of the others' keys goes before that, so that it adds nothing to the peak.
    const bool keyed =
        std::all_of(m_room->lists.begin(), m_room->lists.end(),
                    [](const ReadingMemory::Room::List& list) { return list.order.has_value(); });
    const auto arrange = [&](size_t kind) {
        ReadingMemory::Room::List& list = m_room->lists[kind];
        NameList& listed = *names[kind];
        std::vector<std::uint32_t> order =
            list.order->order([&listed](std::uint32_t place) { return listed.bytesAt(place); });
        if (!keyed)
            list.order.reset();
        listed.arrange(std::move(order), list.prefixes);
        list.prefixes.clear();
        if (!keyed)
            list.prefixes.shrink_to_fit();
    };
    if (keyed) {
        // Everything that follows the last batch waits for the sort: many folders are sorted on
        // a thread of their own beside the files, which share theirs out (natural_order.h).
        constexpr qsizetype enoughForAThread = 4096;
        std::thread folders;
        if (names[0]->size() >= enoughForAThread && names[1]->size() >= enoughForAThread &&
            QThread::idealThreadCount() > 2) {
            try {
                folders = std::thread(arrange, size_t(EntryKind::Folder));
            } catch (const std::system_error&) {
            }
        }
        if (!folders.joinable())
            arrange(size_t(EntryKind::Folder));
        arrange(size_t(EntryKind::File));
        if (folders.joinable())
            folders.join();
        return true;
    }
    for (size_t kind = 0; kind < 2; ++kind) {
        if (!m_room->lists[kind].order) {
            if (!names[kind]->sortNaturally(m_cancellation))
                return false;
            continue;
        }
        arrange(kind);
    }
    return true;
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

} // namespace zendrix
