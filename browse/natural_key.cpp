// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/natural_key.h"

#include "handoff/mame_handoff.h"
#include "names/name_codec.h"

#include <QChar>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>

namespace zendrix {

namespace {

constexpr unsigned char numberMark = '0';
constexpr unsigned char strayByteMark = 0xFE;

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

// A character beyond ASCII folded: its compatibility decomposition without the accents, in lower
// case, as UTF-8.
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

// The one number encoder: the mark, the count of digits, the digits. Writes at most three bytes
// for each byte of text the number took, leading zeros included.
unsigned char* writeNumber(unsigned char* out, const unsigned char* digits, std::size_t length)
{
    *out++ = numberMark;
    std::size_t count = length;
    for (; count >= 255; count -= 255)
        *out++ = 255;
    *out++ = static_cast<unsigned char>(count);
    std::memcpy(out, digits, length);
    return out + length;
}

// 0x80 in each byte of `bytes` that lies strictly between `low` and `high`, for bytes below 0x80
// ("hasbetween", from Sean Eron Anderson's Bit Twiddling Hacks); exact byte by byte, since no
// byte's sum or difference reaches into the next.
constexpr std::uint64_t bytesBetween(std::uint64_t bytes, std::uint64_t low, std::uint64_t high)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t sevenBits = ones * 0x7F;
    return (ones * (127 + high) - (bytes & sevenBits)) & ~bytes &
           ((bytes & sevenBits) + ones * (127 - low)) & (ones * 0x80);
}

// Eight bytes from `at` as one number, the first in the lowest bits.
std::uint64_t eightBytesAt(const unsigned char* at)
{
    return qFromLittleEndian<std::uint64_t>(at);
}

// The bytes from `at` to `end`, eight at most, as eightBytesAt() gives them, zeros past `end`;
// read within [start, end), so that nothing past the text is touched.
std::uint64_t bytesUpTo8(const unsigned char* start, const unsigned char* at,
                         const unsigned char* end)
{
    const std::size_t available = std::size_t(end - at);
    if (available >= 8)
        return eightBytesAt(at);
    if (end - start >= 8)
        return eightBytesAt(end - 8) >> (8 * (8 - available));
    std::uint64_t bytes = 0;
    for (std::size_t i = available; i-- > 0;)
        bytes = bytes << 8 | at[i];
    return bytes;
}

// Which of eight bytes, as eightBytesAt() gives them, is the first to have its top bit set in
// `marks`, which is not 0.
int firstMarked(std::uint64_t marks)
{
    return std::countr_zero(marks) / 8;
}

// Writes the key of folded text from `out` on, stopping once `stop` is passed, and returns where
// it ends; with `asciiOnly`, returns null at the first byte beyond ASCII instead. `out` has room
// for three bytes a byte of text, and eight more. Hand-written eight bytes at a time, since the
// keys of a folder's names are made as it is read: the characters up to the next digit are
// lowered and copied in one step (all eight are written, and those past the digit or past the
// text's end written over or left beyond the key's end), and a number's digits are found in one.
template <bool asciiOnly>
unsigned char* writeFoldedText(unsigned char* out, const unsigned char* at,
                               const unsigned char* end, const unsigned char* stop)
{
    constexpr std::uint64_t topBits = 0x8080808080808080;
    const unsigned char* const start = at;
    while (at < end && out < stop) {
        const std::size_t available = std::min<std::size_t>(8, std::size_t(end - at));
        // Zeros past the end: no digit, no letter.
        const std::uint64_t bytes = bytesUpTo8(start, at, end);
        if (bytes & topBits) {
            if constexpr (asciiOnly)
                return nullptr;
            // Near a byte beyond ASCII, one byte at a time; such a byte is copied as it is.
            if (!handoff::isAsciiDigit(*at)) {
                *out++ = handoff::asciiLower(*at++);
                continue;
            }
        } else {
            const std::uint64_t digits = bytesBetween(bytes, '0' - 1, '9' + 1);
            const std::uint64_t lowered = bytes | bytesBetween(bytes, 'A' - 1, 'Z' + 1) >> 2;
            qToLittleEndian(lowered, out);
            const std::size_t plain = digits ? std::size_t(firstMarked(digits)) : available;
            at += plain;
            out += plain;
            if (!digits)
                continue;
        }
        // A number: leading zeros do not count ("007" is 7).
        while (at < end && *at == '0')
            ++at;
        const unsigned char* digits = at;
        while (end - at >= 8) {
            const std::uint64_t run = eightBytesAt(at);
            const std::uint64_t notDigits =
                (~bytesBetween(run & ~topBits, '0' - 1, '9' + 1) | run) & topBits;
            if (notDigits) {
                at += firstMarked(notDigits);
                break;
            }
            at += 8;
        }
        while (at < end && handoff::isAsciiDigit(*at))
            ++at;
        out = writeNumber(out, digits, std::size_t(at - digits));
    }
    return out;
}

} // namespace

std::size_t NaturalKeyWriter::write(std::vector<unsigned char>& buffer, std::size_t used,
                                    QByteArrayView name, std::size_t limit)
{
    const auto room = [&](qsizetype textLength) {
        const std::size_t needed = used + 3 * std::size_t(textLength);
        // Eight more, for the last eight bytes written at once.
        if (needed + 8 > buffer.size())
            buffer.resize(std::max(buffer.size() * 2, needed + 256));
        unsigned char* out = buffer.data() + used;
        return std::pair(out, limit < needed - used ? out + limit : buffer.data() + needed);
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    auto [out, stop] = room(name.size());
    // The common case: a name of ASCII characters is its own folded text.
    unsigned char* end = writeFoldedText<true>(out, bytes, bytes + name.size(), stop);
    if (!end) {
        foldText(name);
        std::tie(out, stop) = room(qsizetype(m_text.size()));
        const auto* text = reinterpret_cast<const unsigned char*>(m_text.data());
        end = writeFoldedText<false>(out, text, text + m_text.size(), stop);
    }
    return used + std::min(std::size_t(end - out), limit);
}

void NaturalKeyWriter::append(std::vector<unsigned char>& key, QByteArrayView name,
                              std::size_t limit)
{
    key.resize(write(key, key.size(), name, limit));
}

void NaturalKeyWriter::foldText(QByteArrayView name)
{
    m_text.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    const auto* const end = bytes + name.size();
    while (bytes < end) {
        if (*bytes < 0x80) {
            m_text += char(*bytes++);
            continue;
        }
        // A run of bytes beyond ASCII is decoded alone: no character of UTF-8 has an ASCII byte
        // in it, so the run holds whole characters and stray bytes.
        const unsigned char* run = bytes;
        while (bytes < end && *bytes >= 0x80)
            ++bytes;
        const QString text = decodeName(QByteArrayView(run, bytes - run));
        for (qsizetype at = 0; at < text.size(); ++at) {
            const QChar c = text[at];
            char32_t codePoint = c.unicode();
            if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
                codePoint = QChar::surrogateToUcs4(c, text[at + 1]);
                ++at;
            } else if (c.isSurrogate()) {
                // A stray byte (names/name_codec.h).
                m_text += char(strayByteMark);
                m_text += char(c.unicode() & 0xFF);
                continue;
            }
            // The table is this writer's alone, so finding in it never copies it.
            auto folded = m_folded.find(codePoint);
            if (folded == m_folded.end())
                folded = m_folded.insert(codePoint, foldedCharacter(codePoint));
            m_text.append(folded->constData(), std::size_t(folded->size()));
        }
    }
}

std::vector<unsigned char> naturalKey(QStringView name)
{
    std::vector<unsigned char> key;
    NaturalKeyWriter().append(key, encodeName(name));
    return key;
}

} // namespace zendrix
