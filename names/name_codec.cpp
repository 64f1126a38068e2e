// SPDX-License-Identifier: GPL-3.0-or-later
#include "names/name_codec.h"

#include "handoff/mame_handoff.h"

#include <string_view>

namespace zendrix {

namespace {

// Converts file names between raw bytes and UTF-16 text, and prepares that text for display. The
// directions share one rule, kept by isStrayByte(): a byte that decodeName() cannot read as UTF-8
// is held as this base plus the byte, and encodeName() subtracts the base again, while
// displayName() puts a replacement character in its place. Valid characters are read and written
// through the handoff functions.
constexpr char16_t strayByteBase = 0xDC00;

// A low surrogate right after a high one is half of a pair, not a byte: U+1F480 is held as D83D
// DC80, and its DC80 must not be taken for byte 80.
bool isStrayByte(QStringView text, qsizetype at)
{
    const char16_t c = text[at].unicode();
    return c >= strayByteBase + 0x80 && c <= strayByteBase + 0xFF &&
           (at == 0 || !text[at - 1].isHighSurrogate());
}

} // namespace

void appendUtf8(QByteArray& bytes, char32_t codePoint)
{
    char encoded[4];
    bytes.append(encoded, qsizetype(handoff::encodeUtf8(codePoint, encoded)));
}

QString decodeName(QByteArrayView bytes)
{
    const std::string_view text(bytes.data(), static_cast<std::size_t>(bytes.size()));
    QString name(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(name.data());
    for (std::size_t at = 0; at < text.size();) {
        char32_t codePoint = 0;
        const std::size_t length = handoff::utf8SequenceAt(text, at, codePoint);
        // No valid sequence starts here, so one byte alone is taken and decoding resumes at the
        // next: FF 41 gives U+DCFF, then A.
        if (length == 0) {
            *out++ = char16_t(strayByteBase + static_cast<unsigned char>(text[at++]));
        } else if (codePoint < 0x10000) {
            *out++ = char16_t(codePoint);
            at += length;
        } else {
            *out++ = QChar::highSurrogate(codePoint);
            *out++ = QChar::lowSurrogate(codePoint);
            at += length;
        }
    }
    // A character never takes more UTF-16 units than it took bytes.
    name.truncate(out - reinterpret_cast<const char16_t*>(name.constData()));
    return name;
}

QByteArray encodeName(QStringView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype at = 0; at < name.size(); ++at) {
        const QChar c = name[at];
        if (c.unicode() < 0x80) {
            bytes.append(char(c.unicode()));
        } else if (c.isHighSurrogate() && at + 1 < name.size() && name[at + 1].isLowSurrogate()) {
            appendUtf8(bytes, QChar::surrogateToUcs4(c, name[at + 1]));
            ++at;
        } else if (isStrayByte(name, at)) {
            bytes.append(char(c.unicode() - strayByteBase));
        } else if (c.isSurrogate()) {
            appendUtf8(bytes, QChar::ReplacementCharacter);
        } else {
            appendUtf8(bytes, c.unicode());
        }
    }
    return bytes;
}

QString displayName(QStringView name)
{
    QString shown = name.toString();
    for (qsizetype at = 0; at < shown.size(); ++at) {
        // Every code point that is shown otherwise lies in the first plane.
        const char16_t c = shown[at].unicode();
        // Stray bytes are surrogates too, so they are tested first; the halves of a pair stay as
        // they are.
        if (isStrayByte(name, at))
            shown[at] = QChar::ReplacementCharacter;
        else if (!shown[at].isSurrogate())
            shown[at] = QChar(char16_t(handoff::shownCodePoint(c)));
    }
    return shown;
}

} // namespace zendrix
