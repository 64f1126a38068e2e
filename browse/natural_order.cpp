// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/natural_order.h"

#include "browse/natural_key.h"
#include "names/name_codec.h"

#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numeric>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

namespace zendrix {

namespace {

// How many of a key's first bytes a record keeps.
constexpr size_t keptKeyBytes = 16;

// A key has a zero byte only in the count of a number, after the number mark, so no key is
// another key with zeros added: a record's key bytes are padded with zeros past the key's end,
// and the padding confuses no two keys.

// A name to sort: the first sixteen bytes of its key, in two chunks, so that the sort reads them
// from the record itself rather than from the key, fetched for each comparison; the key's length,
// up to one more than sixteen; and the name's place. Names that agree on their first sixteen key
// bytes are few, and only theirs are made whole.
struct Record
{
    std::uint64_t chunk; // the key bytes from the depth the sort is at, 0 or 8
    std::uint64_t next;  // the eight after them, while the sort is at depth 0
    std::uint32_t place;
    std::uint32_t keyLength;

    std::uint32_t name() const { return place; }
    std::uint32_t length() const { return keyLength; }
};

// The record of a name whose key shares its first `shared` bytes with every other name sorted
// with it: it keeps the sixteen after them.
Record recordOf(std::uint32_t place, QByteArrayView name, NaturalKeyWriter& writer,
                std::vector<unsigned char>& key, size_t shared)
{
    const size_t length = writer.write(key, 0, name, shared + keptKeyBytes + 1);
    const size_t kept = shared + keptKeyBytes;
    if (key.size() < kept)
        key.resize(kept);
    if (length < kept)
        std::memset(key.data() + length, 0, kept - length);
    // Eight key bytes each, as big-endian numbers, so that they compare as the bytes do.
    return {qFromBigEndian<std::uint64_t>(key.data() + shared),
            qFromBigEndian<std::uint64_t>(key.data() + shared + 8), place,
            std::uint32_t(length > shared ? length - shared : 0)};
}

// Sorts records by comparing them, with what that takes: the whole keys of the names whose
// records do not hold all of theirs, made once each, and the names' own bytes for a tie. One for
// each thread that sorts.
class ComparingSort
{
public:
    // The keys share their first `shared` bytes; the records hold the sixteen after them.
    ComparingSort(const NameSource& names, size_t shared) : m_names(names), m_shared(shared) {}

    // Sorts records that agree on their keys before `depth`, where `chunk` holds the key bytes
    // from `depth` on and `next` the eight after them while `depth` is 0.
    void sort(std::span<Record> records, size_t depth)
    {
        const auto kept = [depth](const Record& a, const Record& b) {
            if (a.chunk != b.chunk)
                return a.chunk < b.chunk;
            return depth == 0 && a.next < b.next;
        };
        std::sort(records.begin(), records.end(), kept);
        // Then the names that agree on every byte their records keep.
        for (size_t first = 0; first < records.size();) {
            size_t end = first + 1;
            while (end < records.size() && !kept(records[first], records[end]))
                ++end;
            if (end - first > 1)
                sortAlike(records.subspan(first, end - first));
            first = end;
        }
    }

    // Sorts records that agree on every key byte they keep.
    void sortAlike(std::span<Record> records)
    {
        m_entries.clear();
        size_t used = 0;
        for (const Record& record : records) {
            Entry entry{record, 0, record.length()};
            if (record.length() > keptKeyBytes) {
                entry.keyStart = std::uint32_t(used);
                used = m_writer.write(m_keys, used, m_names(record.name()));
                entry.keyLength = std::uint32_t(used - entry.keyStart);
            }
            m_entries.push_back(entry);
        }
        std::sort(m_entries.begin(), m_entries.end(), [&](const Entry& a, const Entry& b) {
            // A key that ends with the bytes kept is the shorter.
            const bool aWhole = a.record.length() <= keptKeyBytes;
            const bool bWhole = b.record.length() <= keptKeyBytes;
            if (aWhole || bWhole)
                return aWhole && bWhole ? bytesBefore(a.record, b.record) : aWhole;
            const size_t from = m_shared + keptKeyBytes;
            const size_t common = std::min(a.keyLength, b.keyLength);
            const int order = std::memcmp(m_keys.data() + a.keyStart + from,
                                          m_keys.data() + b.keyStart + from, common - from);
            if (order != 0)
                return order < 0;
            if (a.keyLength != b.keyLength)
                return a.keyLength < b.keyLength;
            return bytesBefore(a.record, b.record);
        });
        for (size_t i = 0; i < records.size(); ++i)
            records[i] = m_entries[i].record;
    }

private:
    struct Entry
    {
        Record record;
        std::uint32_t keyStart;
        std::uint32_t keyLength;
    };

    // The tie-break: the names' own bytes.
    bool bytesBefore(const Record& left, const Record& right) const
    {
        return m_names(left.name()) < m_names(right.name());
    }

    const NameSource& m_names;
    const size_t m_shared;
    NaturalKeyWriter m_writer;
    std::vector<unsigned char> m_keys;
    std::vector<Entry> m_entries;
};

// Sorts records that agree on their keys before `depth + byte`, where `chunk` holds the key
// bytes from `depth` on (0 or 8), into `records` or, `intoOther`, into `other`, which is as
// long. A most-significant-byte radix sort: a comparison sort spends its time on cache misses
// fetching two keys per comparison, while this reads each record's key bytes from the record
// itself, one linear pass per byte, until few enough are left to compare. Each pass goes from one
// of the two arrays to the other, so that the records are copied back only where a pass ends.
void radixSort(std::span<Record> records, std::span<Record> other, bool intoOther,
               ComparingSort& comparing, size_t depth, int byte)
{
    const auto place = [&] {
        if (intoOther)
            std::copy(records.begin(), records.end(), other.begin());
    };
    if (byte == 8) {
        // They agree on sixteen key bytes, or on eight of keys no longer than that.
        if (depth == 8 || std::none_of(records.begin(), records.end(),
                                       [](const Record& r) { return r.length() > 8; })) {
            comparing.sortAlike(records);
            place();
            return;
        }
        for (Record& record : records)
            record.chunk = record.next;
        depth = 8;
        byte = 0;
    }
    constexpr size_t fewEnoughToCompare = 64;
    if (records.size() <= fewEnoughToCompare) {
        comparing.sort(records, depth);
        place();
        return;
    }
    const int shift = 56 - 8 * byte;
    std::array<std::uint32_t, 257> starts{};
    for (const Record& record : records)
        ++starts[((record.chunk >> shift) & 0xFF) + 1];
    if (std::find(starts.begin(), starts.end(), records.size()) != starts.end()) {
        // All records share this byte.
        radixSort(records, other, intoOther, comparing, depth, byte + 1);
        return;
    }
    for (size_t bucket = 1; bucket < starts.size(); ++bucket)
        starts[bucket] += starts[bucket - 1];
    std::array<std::uint32_t, 256> next;
    std::copy(starts.begin(), starts.end() - 1, next.begin());
    for (const Record& record : records)
        other[next[(record.chunk >> shift) & 0xFF]++] = record;
    for (size_t bucket = 0; bucket < 256; ++bucket) {
        const size_t size = starts[bucket + 1] - starts[bucket];
        const std::span<Record> moved = other.subspan(starts[bucket], size);
        const std::span<Record> back = records.subspan(starts[bucket], size);
        if (size > 1)
            radixSort(moved, back, !intoOther, comparing, depth, byte + 1);
        else if (size == 1 && !intoOther)
            back[0] = moved[0];
    }
}

// The places of the names of `records` in natural order; `names` gives a name's bytes by its
// place, and `scratch`, as long, takes the records between the passes of the sort.
std::vector<std::uint32_t> naturalOrder(std::span<Record> records, std::span<Record> scratch,
                                        const NameSource& names, size_t shared)
{
    const std::span<Record> other = scratch;
    // Tens of thousands of names are sorted on a thread for every 24,576 of them, two at least
    // and four at most, by the groups their keys' first byte makes, the larger groups shared out
    // first: what follows a folder's last batch waits for this sort (88,599 names of a ROM
    // folder took 3.5 ms on two threads, 2.6 ms on three), and its largest group bounds it.
    constexpr size_t enoughForTwoThreads = 16384;
    constexpr size_t namesPerThread = 24576;
    constexpr size_t mostThreads = 4;
    // No more than the cores the process may run on: a thread beyond them only waits its turn.
    const size_t threads =
        std::min<size_t>({mostThreads, std::max<size_t>(2, records.size() / namesPerThread),
                          size_t(std::max(1, QThread::idealThreadCount()))});
    if (records.size() < enoughForTwoThreads || threads < 2) {
        ComparingSort comparing(names, shared);
        radixSort(records, other, false, comparing, 0, 0);
    } else {
        std::array<std::uint32_t, 257> starts{};
        for (const Record& record : records)
            ++starts[(record.chunk >> 56) + 1];
        for (size_t bucket = 1; bucket < starts.size(); ++bucket)
            starts[bucket] += starts[bucket - 1];
        std::array<std::uint32_t, 256> next;
        std::copy(starts.begin(), starts.end() - 1, next.begin());
        for (const Record& record : records)
            other[next[record.chunk >> 56]++] = record;
        std::array<std::uint8_t, 256> buckets;
        std::iota(buckets.begin(), buckets.end(), 0);
        std::sort(buckets.begin(), buckets.end(), [&](std::uint8_t a, std::uint8_t b) {
            return starts[a + 1] - starts[a] > starts[b + 1] - starts[b];
        });
        std::array<std::vector<std::uint8_t>, mostThreads> shares;
        std::array<size_t, mostThreads> loads{};
        for (const std::uint8_t bucket : buckets) {
            const size_t least =
                size_t(std::min_element(loads.begin(), loads.begin() + threads) - loads.begin());
            shares[least].push_back(bucket);
            loads[least] += starts[bucket + 1] - starts[bucket];
        }
        const auto sortShare = [&](const std::vector<std::uint8_t>& share) {
            ComparingSort comparing(names, shared);
            for (const std::uint8_t bucket : share) {
                const size_t size = starts[bucket + 1] - starts[bucket];
                const std::span<Record> moved = other.subspan(starts[bucket], size);
                const std::span<Record> back = std::span(records).subspan(starts[bucket], size);
                if (size > 1)
                    radixSort(moved, back, true, comparing, 0, 1);
                else if (size == 1)
                    back[0] = moved[0];
            }
        };
        std::vector<std::thread> helpers;
        for (size_t share = 1; share < threads; ++share) {
            try {
                helpers.emplace_back(sortShare, std::cref(shares[share]));
            } catch (const std::system_error&) {
                sortShare(shares[share]);
            }
        }
        sortShare(shares[0]);
        for (std::thread& helper : helpers)
            helper.join();
    }
    std::vector<std::uint32_t> order;
    order.reserve(records.size());
    for (const Record& record : records)
        order.push_back(record.name());
    return order;
}

// Puts `members` (places among the names), whose keys share their first `shared` bytes, in
// natural order.
void sortMembers(const NameSource& names, std::span<std::uint32_t> members,
                 NaturalKeyWriter& writer, size_t shared = 0)
{
    std::vector<Record> records;
    records.reserve(members.size());
    std::vector<unsigned char> key;
    for (size_t i = 0; i < members.size(); ++i)
        records.push_back(recordOf(std::uint32_t(i), names(members[i]), writer, key, shared));
    const NameSource byPlace = [&](std::uint32_t place) {
        return names(members[place]);
    };
    const auto scratch = std::make_unique_for_overwrite<Record[]>(records.size());
    const std::vector<std::uint32_t> order =
        naturalOrder(records, std::span(scratch.get(), records.size()), byPlace, shared);
    std::vector<std::uint32_t> sorted;
    sorted.reserve(order.size());
    for (const std::uint32_t place : order)
        sorted.push_back(members[place]);
    std::copy(sorted.begin(), sorted.end(), members.begin());
}

// Runs `work(worker)` on `workers` threads, this one included.
template <typename Work> void onThreads(unsigned workers, const Work& work)
{
    std::vector<std::thread> threads;
    for (unsigned worker = 1; worker < workers; ++worker)
        threads.emplace_back([&work, worker] { work(worker); });
    work(0);
    for (std::thread& thread : threads)
        thread.join();
}

// Names of a folder, at `start` of the order and `size` long, whose keys agree on their first
// `depth` bytes.
struct Group
{
    std::uint32_t start = 0;
    std::uint32_t size = 0;
    std::uint32_t depth = 0;
};

// The groups left to sort, for the threads that sort them; a thread may add the groups it splits
// one into.
class GroupQueue
{
public:
    explicit GroupQueue(std::vector<Group> groups)
        : m_groups(std::move(groups)), m_unfinished(m_groups.size())
    {}

    // The next group, largest first; false once every group is sorted.
    bool pop(Group& group)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_groups.empty() || m_unfinished == 0; });
        if (m_groups.empty())
            return false;
        group = m_groups.back();
        m_groups.pop_back();
        return true;
    }

    void push(const Group& group)
    {
        const std::lock_guard lock(m_mutex);
        m_groups.push_back(group);
        ++m_unfinished;
        m_changed.notify_one();
    }

    // A popped group is sorted, or split into groups pushed.
    void done()
    {
        const std::lock_guard lock(m_mutex);
        if (--m_unfinished == 0)
            m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Group> m_groups;
    size_t m_unfinished;
};

// Puts `members` in the order of their `ids` in place, moving each id along with its member (an
// American flag sort, which needs no second array of members), and returns where the members
// of each id start.
std::vector<std::uint32_t> groupInPlace(std::span<std::uint32_t> members,
                                        std::span<std::uint16_t> ids)
{
    std::vector<std::uint32_t> starts(65536 + 1, 0);
    for (const std::uint16_t id : ids)
        ++starts[size_t(id) + 1];
    for (size_t id = 1; id < starts.size(); ++id)
        starts[id] += starts[id - 1];
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    for (size_t group = 0; group + 1 < starts.size(); ++group) {
        while (next[group] < starts[group + 1]) {
            std::uint32_t member = members[next[group]];
            std::uint16_t id = ids[next[group]];
            // Carries the member to its group's next free place, and the one there onwards,
            // until one that belongs here comes back.
            while (id != group) {
                const std::uint32_t to = next[id]++;
                std::swap(member, members[to]);
                std::swap(id, ids[to]);
            }
            members[next[group]] = member;
            ids[next[group]] = id;
            ++next[group];
        }
    }
    return starts;
}

// The two key bytes from `depth` on as one number, zeros past the key's end.
std::uint16_t twoKeyBytes(const std::vector<unsigned char>& key, size_t length, size_t depth)
{
    const auto at = [&](size_t byte) {
        return byte < length ? key[byte] : 0;
    };
    return std::uint16_t(at(depth) << 8 | at(depth + 1));
}

// Splits `group` by the two key bytes after its `depth` into smaller groups, pushed to `queue`;
// false, having changed nothing, when that would not split it.
bool split(const NameSource& names, std::span<std::uint32_t> members, const Group& group,
           NaturalKeyWriter& writer, std::vector<unsigned char>& key, GroupQueue& queue)
{
    std::vector<std::uint16_t> ids(members.size());
    bool longer = false;
    for (size_t i = 0; i < members.size(); ++i) {
        const size_t length = writer.write(key, 0, names(members[i]), group.depth + 2);
        ids[i] = twoKeyBytes(key, length, group.depth);
        longer = longer || length > group.depth;
    }
    // Keys that all end here cannot be split: they are sorted as they are.
    if (!longer)
        return false;
    const std::vector<std::uint32_t> starts = groupInPlace(members, ids);
    for (size_t id = 0; id + 1 < starts.size(); ++id) {
        const std::uint32_t size = starts[id + 1] - starts[id];
        if (size > 1)
            queue.push({group.start + starts[id], size, group.depth + 2});
    }
    return true;
}

} // namespace

struct NaturalOrderBuilder::Keys
{
    NaturalKeyWriter writer;
    std::vector<unsigned char> key;
    std::vector<Record> records;
    // As many records as were sorted at most, for the sort.
    std::unique_ptr<Record[]> scratch;
    std::size_t scratchSize = 0;
};

NaturalOrderBuilder::NaturalOrderBuilder() : m_keys(std::make_unique<Keys>()) {}

NaturalOrderBuilder::~NaturalOrderBuilder() = default;

void NaturalOrderBuilder::reserve(std::size_t names)
{
    m_keys->records.reserve(names);
}

void NaturalOrderBuilder::add(QByteArrayView name)
{
    const auto place = std::uint32_t(m_keys->records.size());
    m_keys->records.push_back(recordOf(place, name, m_keys->writer, m_keys->key, 0));
}

std::size_t NaturalOrderBuilder::size() const
{
    return m_keys->records.size();
}

std::vector<std::uint32_t> NaturalOrderBuilder::order(const NameSource& names)
{
    Keys& keys = *m_keys;
    if (keys.scratchSize < keys.records.size()) {
        keys.scratch.reset();
        keys.scratch = std::make_unique_for_overwrite<Record[]>(keys.records.capacity());
        keys.scratchSize = keys.records.capacity();
    }
    std::vector<std::uint32_t> order =
        naturalOrder(keys.records, std::span(keys.scratch.get(), keys.records.size()), names, 0);
    keys.records.clear();
    return order;
}

bool naturallyBefore(QStringView left, QStringView right)
{
    const std::vector<unsigned char> leftKey = naturalKey(left);
    const std::vector<unsigned char> rightKey = naturalKey(right);
    if (leftKey != rightKey)
        return leftKey < rightKey;
    return encodeName(left) < encodeName(right);
}

bool naturalSort(std::span<std::uint32_t> members, const NameSource& names,
                 const Cancellation& cancellation)
{
    // The names are sorted in groups by their keys' first two bytes, on a thread for each core
    // the process may run on, up to eight; each group's sort needs memory for that group alone.
    const size_t count = members.size();
    // A folder of a few thousand names is sorted whole: grouping them first costs two tables of
    // 65,536 starts, more than the sort of so few names, and the window's start pays it.
    constexpr size_t fewEnoughToSortWhole = 4096;
    if (count <= fewEnoughToSortWhole) {
        NaturalKeyWriter writer;
        sortMembers(names, members, writer);
        return true;
    }
    constexpr size_t fewEnoughForOneThread = 8192;
    const unsigned workers =
        count < fewEnoughForOneThread ? 1 : unsigned(std::clamp(QThread::idealThreadCount(), 1, 8));
    std::vector<std::uint16_t> ids(count);
    onThreads(workers, [&](unsigned worker) {
        NaturalKeyWriter writer;
        std::vector<unsigned char> key;
        for (size_t i = count * worker / workers; i < count * (worker + 1) / workers; ++i)
            ids[i] = twoKeyBytes(key, writer.write(key, 0, names(members[i]), 2), 0);
    });
    const std::vector<std::uint32_t> starts = groupInPlace(members, ids);
    ids = {};
    // The largest groups first, so that no thread is left with a large one at the end.
    std::vector<Group> tasks;
    for (size_t group = 0; group + 1 < starts.size(); ++group) {
        const std::uint32_t size = starts[group + 1] - starts[group];
        if (size > 1)
            tasks.push_back({starts[group], size, 2});
    }
    std::sort(tasks.begin(), tasks.end(),
              [](const Group& a, const Group& b) { return a.size < b.size; });
    // A group too large for one thread, or for memory, is split by its next two key bytes.
    const size_t splitAbove = std::max<size_t>(4096, count / (32 * workers));
    GroupQueue queue(std::move(tasks));
    std::atomic<bool> stopped = false;
    onThreads(workers, [&](unsigned) {
        NaturalKeyWriter writer;
        std::vector<unsigned char> key;
        for (Group group; queue.pop(group); queue.done()) {
            // The groups left are only counted off once the sort is to stop.
            if (stopped || cancellation.isRequested()) {
                stopped = true;
                continue;
            }
            const std::span part = members.subspan(group.start, group.size);
            if (group.size <= splitAbove || !split(names, part, group, writer, key, queue))
                sortMembers(names, part, writer, group.depth);
        }
    });
    return !stopped;
}

} // namespace zendrix
