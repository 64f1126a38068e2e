// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QString>

namespace zendrix::testing {

// The code point that stands for a stray byte of a name that is not valid UTF-8
// (names/name_codec.h), written out here so that the tests do not take it from the codec.
inline QString stray(int byte)
{
    return QString(QChar(0xDC00 + byte));
}

} // namespace zendrix::testing
