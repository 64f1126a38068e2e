// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/natural_order.h"

#include "names/name_codec.h"

#include <QChar>
#include <QHash>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace zendrix {

namespace {

// Where a run of digits sits among the characters: at the digits' own place, after "." and
// before ":" and the letters. The mark is followed by the number's length, then its digits.
constexpr unsigned char numberMark = '0';
// Before a stray byte: above every byte that starts a UTF-8 character.
constexpr unsigned char strayByteMark = 0xFE;
// Between the natural key and the tie-break (the name's own bytes): below every character.
constexpr unsigned char tieBreakMark = 0x00;

constexpr bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

constexpr unsigned char lowerAscii(unsigned char c)
{
    return static_cast<unsigned char>(c + (unsigned(c - 'A') < 26 ? 'a' - 'A' : 0));
}

// What each byte of a name puts into its key on the common path: itself, letters in lower case;
// 0 for a digit, which starts a number, and 1 for a byte beyond ASCII (or the rare byte 1), which
// sends the name down the general path.
constexpr std::array<unsigned char, 256> plainKeyBytes = [] {
    std::array<unsigned char, 256> bytes{};
    for (int c = 0; c < 256; ++c)
        bytes[size_t(c)] = c >= 0x80 ? 1
                           : isDigit(static_cast<unsigned char>(c))
                               ? 0
                               : lowerAscii(static_cast<unsigned char>(c));
    return bytes;
}();

void appendUtf8(QByteArray& bytes, char32_t c)
{
    bytes += QString::fromUcs4(&c, 1).toUtf8();
}

// Letters that carry their difference in the letter itself rather than in an accent, so no
// decomposition takes it off.
const char* plainLetters(char32_t c)
{
    switch (c) {
    case 0xDF:   // ß
    case 0x1E9E: // ẞ
        return "ss";
    case 0xC6: // Æ
    case 0xE6:
        return "ae";
    case 0x152: // Œ
    case 0x153:
        return "oe";
    case 0xD8: // Ø
    case 0xF8:
        return "o";
    case 0xD0: // Ð
    case 0xF0:
    case 0x110: // Đ
    case 0x111:
        return "d";
    case 0xDE: // Þ
    case 0xFE:
        return "th";
    case 0x141: // Ł
    case 0x142:
        return "l";
    case 0x126: // Ħ
    case 0x127:
        return "h";
    case 0x131: // dotless ı
        return "i";
    case 0x166: // Ŧ
    case 0x167:
        return "t";
    default:
        return nullptr;
    }
}

// A character beyond ASCII as the key compares it: its compatibility decomposition without the
// accents, in lower case, as UTF-8.
QByteArray foldedCharacter(char32_t c)
{
    QByteArray folded;
    if (const char* plain = plainLetters(c))
        return plain;
    const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
    for (const char32_t part : decomposed.toUcs4()) {
        if (QChar::isMark(part))
            continue;
        if (const char* plain = plainLetters(part))
            folded += plain;
        else
            appendUtf8(folded, QChar::toCaseFolded(part));
    }
    return folded;
}

// Writes sort keys into a buffer that grows by doubling. Folded characters beyond ASCII are
// remembered, since a folder of names in one script uses few characters many times.
class KeyWriter
{
public:
    // Writes after the first `size` bytes of `key`, which it leaves `size()` bytes long.
    KeyWriter(std::vector<unsigned char>& key, size_t size) : m_key(key), m_size(size) {}
    explicit KeyWriter(std::vector<unsigned char>& key) : KeyWriter(key, key.size()) {}
    ~KeyWriter() { m_key.resize(m_size); }
    KeyWriter(const KeyWriter&) = delete;
    KeyWriter& operator=(const KeyWriter&) = delete;

    size_t size() const { return m_size; }

    void appendPrimary(QByteArrayView name)
    {
        if (!appendAsciiPrimary(name))
            appendPrimaryBeyondAscii(name);
    }

    void appendTieBreak(QByteArrayView name)
    {
        unsigned char* out = room(1 + size_t(name.size()));
        *out = tieBreakMark;
        std::memcpy(out + 1, name.data(), size_t(name.size()));
        m_size += 1 + size_t(name.size());
    }

private:
    unsigned char* room(size_t needed)
    {
        if (m_size + needed > m_key.size())
            m_key.resize(std::max(m_key.size() * 2, m_size + needed + 256));
        return m_key.data() + m_size;
    }

    void put(unsigned char c)
    {
        *room(1) = c;
        ++m_size;
    }

    // The common case, written straight into the key: a name of ASCII characters whose numbers
    // have fewer than 255 digits. Returns false, having written nothing, for any other name.
    bool appendAsciiPrimary(QByteArrayView name)
    {
        // A digit alone takes three bytes, the most any character takes.
        unsigned char* const start = room(3 * size_t(name.size()));
        unsigned char* out = start;
        const auto* at = reinterpret_cast<const unsigned char*>(name.data());
        const auto* end = at + name.size();
        while (at < end) {
            const unsigned char plain = plainKeyBytes[*at];
            if (plain > 1) {
                *out++ = plain;
                ++at;
                continue;
            }
            if (plain == 1)
                return false;
            while (at < end && *at == '0')
                ++at;
            const unsigned char* digits = at;
            while (at < end && isDigit(*at))
                ++at;
            const size_t length = size_t(at - digits);
            if (length >= 255)
                return false;
            *out++ = numberMark;
            *out++ = static_cast<unsigned char>(length);
            std::memcpy(out, digits, length);
            out += length;
        }
        m_size += size_t(out - start);
        return true;
    }

    void appendPrimaryBeyondAscii(QByteArrayView bytes)
    {
        const QString name = decodeName(bytes);
        for (qsizetype at = 0; at < name.size(); ++at) {
            const QChar c = name[at];
            if (c.unicode() < 0x80) {
                feed(lowerAscii(static_cast<unsigned char>(c.unicode())));
                continue;
            }
            char32_t codePoint = c.unicode();
            if (c.isHighSurrogate() && at + 1 < name.size() && name[at + 1].isLowSurrogate()) {
                codePoint = QChar::surrogateToUcs4(c, name[at + 1]);
                ++at;
            } else if (c.isSurrogate()) {
                // A stray byte (names/name_codec.h).
                endNumber();
                put(strayByteMark);
                put(static_cast<unsigned char>(c.unicode() & 0xFF));
                continue;
            }
            auto folded = m_folded.constFind(codePoint);
            if (folded == m_folded.cend())
                folded = m_folded.insert(codePoint, foldedCharacter(codePoint));
            for (const char byte : *folded)
                feed(static_cast<unsigned char>(byte));
        }
        endNumber();
    }

    void feed(unsigned char c)
    {
        if (isDigit(c)) {
            // Leading zeros do not count: "007" is the number 7.
            if (!m_digits.empty() || c != '0')
                m_digits.push_back(c);
            m_inNumber = true;
            return;
        }
        endNumber();
        put(c);
    }

    // A number compares by its count of digits first, then digit by digit, so numbers of any
    // length compare right. The count is written in bytes of 255 and a rest, so that a longer
    // count is a larger key.
    void endNumber()
    {
        if (!m_inNumber)
            return;
        put(numberMark);
        size_t length = m_digits.size();
        for (; length >= 255; length -= 255)
            put(255);
        put(static_cast<unsigned char>(length));
        for (const unsigned char digit : m_digits)
            put(digit);
        m_digits.clear();
        m_inNumber = false;
    }

    std::vector<unsigned char>& m_key;
    size_t m_size;
    std::vector<unsigned char> m_digits;
    bool m_inNumber = false;
    QHash<char32_t, QByteArray> m_folded;
};

int compareKeys(const std::vector<unsigned char>& left, const std::vector<unsigned char>& right)
{
    const size_t common = std::min(left.size(), right.size());
    const int order = common == 0 ? 0 : std::memcmp(left.data(), right.data(), common);
    if (order != 0)
        return order;
    return left.size() < right.size() ? -1 : left.size() > right.size() ? 1 : 0;
}

// The natural keys, without the tie-break, of all the names of a folder, back to back. Names
// whose keys are equal are ordered by their own bytes.
class KeyTable
{
public:
    KeyTable(std::span<const char> names, std::span<const std::uint32_t> starts)
        : m_names(names.data()), m_nameStarts(starts)
    {
        m_starts.reserve(starts.size() + 1);
        // About as many bytes of key as of name.
        m_bytes.resize(names.size() + names.size() / 2 + 256);
        KeyWriter writer(m_bytes, 0);
        for (const std::uint32_t start : starts) {
            m_starts.push_back(std::uint32_t(writer.size()));
            writer.appendPrimary(nameAt(start));
        }
        m_starts.push_back(std::uint32_t(writer.size()));
    }

    size_t length(std::uint32_t name) const { return m_starts[name + 1] - m_starts[name]; }
    const unsigned char* key(std::uint32_t name) const { return m_bytes.data() + m_starts[name]; }

    // Eight key bytes from `depth` on as one big-endian number, zeros past the end. A key has a
    // zero byte only as the length of the number 0, after the number mark, so no key is another
    // key with zeros added and the padding confuses no two keys.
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

    bool bytesBefore(std::uint32_t left, std::uint32_t right) const
    {
        return std::strcmp(m_names + m_nameStarts[left], m_names + m_nameStarts[right]) < 0;
    }

private:
    QByteArrayView nameAt(std::uint32_t start) const
    {
        const char* name = m_names + start;
        return QByteArrayView(name, qsizetype(std::strlen(name)));
    }

    const char* m_names;
    std::span<const std::uint32_t> m_nameStarts;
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

std::vector<unsigned char> primaryKey(QStringView name)
{
    std::vector<unsigned char> key;
    KeyWriter(key).appendPrimary(encodeName(name));
    return key;
}

std::vector<unsigned char> fullKey(QStringView name)
{
    std::vector<unsigned char> key;
    appendSortKey(key, encodeName(name));
    return key;
}

} // namespace

void appendSortKey(std::vector<unsigned char>& key, QByteArrayView name)
{
    KeyWriter writer(key);
    writer.appendPrimary(name);
    writer.appendTieBreak(name);
}

int naturalCompare(QStringView left, QStringView right)
{
    return compareKeys(primaryKey(left), primaryKey(right));
}

bool naturallyBefore(QStringView left, QStringView right)
{
    return compareKeys(fullKey(left), fullKey(right)) < 0;
}

std::vector<std::uint32_t> naturalOrder(std::span<const char> names,
                                        std::span<const std::uint32_t> starts)
{
    const KeyTable keys(names, starts);
    std::vector<Record> records(starts.size());
    for (size_t i = 0; i < records.size(); ++i)
        records[i] = {keys.chunk(std::uint32_t(i), 0), std::uint32_t(i)};
    std::vector<Record> scratch(records.size());
    sortByChunk(records, scratch);
    // Names whose keys agree on their first eight bytes are sorted on the rest.
    for (size_t first = 0; first < records.size();) {
        size_t end = first + 1;
        while (end < records.size() && records[end].chunk == records[first].chunk)
            ++end;
        if (end - first > 1)
            radixSort(std::span(records).subspan(first, end - first), scratch, keys, 0, 8);
        first = end;
    }
    std::vector<std::uint32_t> order;
    order.reserve(records.size());
    for (const Record& record : records)
        order.push_back(starts[record.name]);
    return order;
}

} // namespace zendrix
