// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/natural_order.h"

#include "browse/natural_key.h"
#include "names/name_codec.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <span>
#include <thread>
#include <utility>

namespace zendrix {

namespace {

// The keys of some names of a folder, back to back. A name is known by its place among
// `members`, which holds its place among the folder's names.
class KeyTable
{
public:
    KeyTable(const NameSource& names, std::span<const std::uint32_t> members,
             NaturalKeyWriter& writer)
        : m_names(names), m_members(members)
    {
        m_starts.reserve(members.size() + 1);
        size_t used = 0;
        for (const std::uint32_t member : members) {
            m_starts.push_back(std::uint32_t(used));
            used = writer.write(m_bytes, used, names(member));
        }
        m_starts.push_back(std::uint32_t(used));
    }

    size_t length(std::uint32_t name) const { return m_starts[name + 1] - m_starts[name]; }
    const unsigned char* key(std::uint32_t name) const { return m_bytes.data() + m_starts[name]; }

    // Eight key bytes from `depth` on as one big-endian number, zeros past the end. A key has a
    // zero byte only in the count of a number, after the number mark, so no key is another key
    // with zeros added and the padding confuses no two keys.
    std::uint64_t chunk(std::uint32_t name, size_t depth) const
    {
        const size_t size = length(name);
        const unsigned char* key = this->key(name);
        if (depth + 8 <= size)
            return qFromBigEndian<std::uint64_t>(key + depth);
        std::uint64_t value = 0;
        for (size_t i = 0; i < 8; ++i)
            value = (value << 8) | (depth + i < size ? key[depth + i] : 0);
        return value;
    }

    // Whether name `left` comes before name `right`, their keys known to agree before `depth`.
    bool before(std::uint32_t left, std::uint32_t right, size_t depth) const
    {
        const size_t leftSize = length(left);
        const size_t rightSize = length(right);
        const size_t common = std::min(leftSize, rightSize);
        if (common > depth) {
            const int order = std::memcmp(key(left) + depth, key(right) + depth, common - depth);
            if (order != 0)
                return order < 0;
        }
        if (leftSize != rightSize)
            return leftSize < rightSize;
        return bytesBefore(left, right);
    }

    // The tie-break: the names' own bytes.
    bool bytesBefore(std::uint32_t left, std::uint32_t right) const
    {
        return m_names(m_members[left]) < m_names(m_members[right]);
    }

private:
    const NameSource& m_names;
    std::span<const std::uint32_t> m_members;
    std::vector<unsigned char> m_bytes;
    std::vector<std::uint32_t> m_starts;
};

struct Record
{
    std::uint64_t chunk;
    std::uint32_t name;
};

// Sorts records that agree on their keys before `depth + byte`, where `chunk` holds the key
// bytes from `depth` on. A most-significant-byte radix sort: a comparison sort spends its time
// on cache misses fetching two keys per comparison, while this reads each record's eight key
// bytes from the record itself, one linear pass per byte, until few enough are left to compare.
void radixSort(std::span<Record> records, std::span<Record> scratch, const KeyTable& keys,
               size_t depth, int byte)
{
    // Records that agree on their chunks compare on the next eight key bytes, loaded once each,
    // rather than on their keys fetched for each comparison.
    if (byte == 8) {
        const bool anyLonger = std::any_of(records.begin(), records.end(), [&](const Record& r) {
            return keys.length(r.name) > depth + 8;
        });
        if (!anyLonger) {
            // Equal keys: the names differ in case, accents or leading zeros only.
            std::sort(records.begin(), records.end(), [&](const Record& a, const Record& b) {
                return keys.bytesBefore(a.name, b.name);
            });
            return;
        }
        depth += 8;
        byte = 0;
        for (Record& record : records)
            record.chunk = keys.chunk(record.name, depth);
    }
    constexpr size_t fewEnoughToCompare = 64;
    if (records.size() <= fewEnoughToCompare) {
        std::sort(records.begin(), records.end(), [&](const Record& a, const Record& b) {
            if (a.chunk != b.chunk)
                return a.chunk < b.chunk;
            return keys.before(a.name, b.name, depth + 8);
        });
        return;
    }
    const int shift = 56 - 8 * byte;
    std::array<std::uint32_t, 257> starts{};
    for (const Record& record : records)
        ++starts[((record.chunk >> shift) & 0xFF) + 1];
    if (std::find(starts.begin(), starts.end(), records.size()) == starts.end()) {
        for (size_t bucket = 1; bucket < starts.size(); ++bucket)
            starts[bucket] += starts[bucket - 1];
        std::array<std::uint32_t, 256> next;
        std::copy(starts.begin(), starts.end() - 1, next.begin());
        for (const Record& record : records)
            scratch[next[(record.chunk >> shift) & 0xFF]++] = record;
        std::copy(scratch.begin(), scratch.begin() + records.size(), records.begin());
    } else {
        // All records share this byte.
        starts.fill(0);
        std::fill(starts.begin() + ((records.front().chunk >> shift) & 0xFF) + 1, starts.end(),
                  std::uint32_t(records.size()));
    }
    for (size_t bucket = 0; bucket < 256; ++bucket) {
        const size_t size = starts[bucket + 1] - starts[bucket];
        if (size > 1)
            radixSort(records.subspan(starts[bucket], size), scratch, keys, depth, byte + 1);
    }
}

// Sorts records on their whole chunks, least significant byte first: eight linear passes of the
// records, with none of the bookkeeping a most-significant-byte sort pays for each of the
// thousands of small buckets that names sharing a few letters make. A pass whose byte is the
// same in every record is skipped. The sorted records end in `records`.
void sortByChunk(std::vector<Record>& records, std::vector<Record>& scratch)
{
    std::array<std::array<std::uint32_t, 256>, 8> counts{};
    for (const Record& record : records) {
        for (int byte = 0; byte < 8; ++byte)
            ++counts[size_t(byte)][(record.chunk >> (8 * byte)) & 0xFF];
    }
    for (int byte = 0; byte < 8; ++byte) {
        std::array<std::uint32_t, 256>& count = counts[size_t(byte)];
        if (std::find(count.begin(), count.end(), records.size()) != count.end())
            continue;
        std::uint32_t next = 0;
        for (std::uint32_t& bucket : count)
            next += std::exchange(bucket, next);
        for (const Record& record : records)
            scratch[count[(record.chunk >> (8 * byte)) & 0xFF]++] = record;
        records.swap(scratch);
    }
}

// Puts `members` (places among the names) in natural order.
void sortMembers(const NameSource& names, std::span<std::uint32_t> members,
                 NaturalKeyWriter& writer)
{
    const KeyTable keys(names, members, writer);
    std::vector<Record> records(members.size());
    for (size_t i = 0; i < records.size(); ++i)
        records[i] = {keys.chunk(std::uint32_t(i), 0), std::uint32_t(i)};
    std::vector<Record> scratch;
    constexpr size_t fewEnoughToCompare = 64;
    if (records.size() <= fewEnoughToCompare) {
        std::sort(records.begin(), records.end(), [&](const Record& a, const Record& b) {
            if (a.chunk != b.chunk)
                return a.chunk < b.chunk;
            return keys.before(a.name, b.name, 8);
        });
    } else {
        scratch.resize(records.size());
        sortByChunk(records, scratch);
    }
    // Names whose keys agree on their first eight bytes are sorted on the rest.
    for (size_t first = 0; first < records.size();) {
        size_t end = first + 1;
        while (end < records.size() && records[end].chunk == records[first].chunk)
            ++end;
        if (end - first > 1 && !scratch.empty())
            radixSort(std::span(records).subspan(first, end - first), scratch, keys, 0, 8);
        first = end;
    }
    std::vector<std::uint32_t> sorted;
    sorted.reserve(records.size());
    for (const Record& record : records)
        sorted.push_back(members[record.name]);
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
    // The names are sorted in groups by their keys' first two bytes, on as many threads as the
    // machine has cores, up to eight; each group's sort needs memory for that group alone.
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
        count < fewEnoughForOneThread ? 1 : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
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
                sortMembers(names, part, writer);
        }
    });
    return !stopped;
}

} // namespace zendrix
