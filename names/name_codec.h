// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// File names are bytes; the program holds them as text. Valid UTF-8 decodes as usual, and each
// byte that is not part of valid UTF-8 (a stray byte) becomes the lone surrogate U+DC00 + byte
// (U+DC80 to U+DCFF), which encodes back to that byte, so every name survives the round trip
// exactly and leads back to its file. A person sees a name through displayName().

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace zendrix {

// Lossless: encodeName(decodeName(bytes)) == bytes for any bytes.
QString decodeName(QByteArrayView bytes);

// The bytes of a name: UTF-8, with each stray-byte code point written as its byte. A lone
// surrogate that stands for no byte (no name decodes to one) is written as U+FFFD.
QByteArray encodeName(QStringView name);

// Appends `codePoint` (at most U+10FFFF, no surrogate) to `bytes` as UTF-8.
void appendUtf8(QByteArray& bytes, char32_t codePoint);

// A name as lists and messages show it, always on one line: each stray byte as U+FFFD, each
// control character (U+0000 to U+001F, U+007F) as its visible symbol of the U+2400 block, and the
// other characters that break a line (U+0085, U+2028, U+2029) as U+2424.
QString displayName(QStringView name);

} // namespace zendrix
