// SPDX-License-Identifier: GPL-3.0-or-later
#include "names/name_codec.h"

namespace zendrix {

namespace {

constexpr char16_t strayByteBase = 0xDC00;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at `at`, and its code point; 0 when the byte there
// starts none (a stray byte). Overlong forms, surrogates and values past U+10FFFF are not valid.
int validSequence(const unsigned char* at, const unsigned char* end, char32_t& codePoint)
{
    const unsigned char lead = at[0];
    int length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (end - at < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(at[i]))
            return 0;
        value = (value << 6) | (at[i] & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return length;
}

bool isStrayByte(QStringView text, qsizetype at)
{
    const char16_t c = text[at].unicode();
    return c >= strayByteBase + 0x80 && c <= strayByteBase + 0xFF &&
           (at == 0 || !text[at - 1].isHighSurrogate());
}

void appendUtf8(QByteArray& bytes, char32_t c)
{
    if (c < 0x80) {
        bytes.append(char(c));
    } else if (c < 0x800) {
        bytes.append(char(0xC0 | (c >> 6)));
        bytes.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        bytes.append(char(0xE0 | (c >> 12)));
        bytes.append(char(0x80 | ((c >> 6) & 0x3F)));
        bytes.append(char(0x80 | (c & 0x3F)));
    } else {
        bytes.append(char(0xF0 | (c >> 18)));
        bytes.append(char(0x80 | ((c >> 12) & 0x3F)));
        bytes.append(char(0x80 | ((c >> 6) & 0x3F)));
        bytes.append(char(0x80 | (c & 0x3F)));
    }
}

} // namespace

QString decodeName(QByteArrayView bytes)
{
    QString name(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(name.data());
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = at + bytes.size();
    while (at < end) {
        if (*at < 0x80) {
            *out++ = *at++;
            continue;
        }
        char32_t codePoint = 0;
        const int length = validSequence(at, end, codePoint);
        if (length == 0) {
            *out++ = char16_t(strayByteBase + *at++);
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
        const char16_t c = shown[at].unicode();
        if (c < 0x20)
            shown[at] = QChar(0x2400 + c);
        else if (c == 0x7F)
            shown[at] = QChar(0x2421);
        else if (c == 0x85 || c == 0x2028 || c == 0x2029)
            shown[at] = QChar(0x2424);
        else if (isStrayByte(name, at))
            shown[at] = QChar::ReplacementCharacter;
    }
    return shown;
}

qsizetype characterStart(QStringView text, qsizetype end)
{
    const bool endsInPair =
        end >= 2 && text[end - 1].isLowSurrogate() && text[end - 2].isHighSurrogate();
    return end - (endsInPair ? 2 : 1);
}

} // namespace zendrix
