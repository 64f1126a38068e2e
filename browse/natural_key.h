// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The sort key of the natural order (natural_order.h), for the sort and its tests: bytes whose
// plain comparison, byte by byte and a prefix first, is the order a person expects.
//
// A name's key is its characters folded, one after the other, with each run of digits replaced
// by the run's number:
//
//   key        = { character | number }
//   character  = the character folded, as UTF-8: in lower case, accents dropped, letters that
//                carry their difference in themselves spelled plainly ("ß" as "ss", "Ø" as
//                "o"); or 0xFE and the byte itself, for a byte that is not valid UTF-8, so
//                that it sorts after every letter
//   number     = '0', its count of digits, its digits: leading zeros left out, the count in
//                bytes of 255 and a last byte of the rest, so a longer number has a larger
//                count, and numbers of equal length compare digit by digit
//
// "Game10.zip": g a m e, then the number 10 as '0' 0x02 '1' '0', then . z i p:
//   67 61 6D 65 30 02 31 30 2E 7A 69 70
// "game2.zip" gives 67 61 6D 65 30 01 32 2E 7A 69 70, which is smaller at the sixth byte: game2
// comes before Game10. '0' sits with the digits, after "." and before ":" and the letters.
// Names whose keys are equal ("Game.zip" and "game.zip", "game02" and "game2") are ordered by
// their own bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace zendrix {

// Writes keys. It remembers the characters beyond ASCII it has folded, since the names of one
// folder use few of them many times; one writer per thread.
class NaturalKeyWriter
{
public:
    // Appends the key of a name's bytes to `key`, or its first `limit` bytes.
    void append(std::vector<unsigned char>& key, QByteArrayView name,
                std::size_t limit = std::numeric_limits<std::size_t>::max());
    // The same into a buffer of which the first `used` bytes are taken, growing it as needed
    // (by doubling, so that keys written one after the other cost no zeroing each); returns how
    // many bytes are taken then. Bytes of the buffer past those may be written over.
    std::size_t write(std::vector<unsigned char>& buffer, std::size_t used, QByteArrayView name,
                      std::size_t limit = std::numeric_limits<std::size_t>::max());

private:
    // The name's characters folded, into m_text.
    void foldText(QByteArrayView name);

    QHash<char32_t, QByteArray> m_folded;
    std::string m_text;
};

// The key of a name given as text.
std::vector<unsigned char> naturalKey(QStringView name);

} // namespace zendrix
