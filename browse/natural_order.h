// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <cstdint>
#include <span>
#include <vector>

namespace zendrix {

// The order a person expects for file and folder names, the same in every locale: letter case
// and accents do not separate names ("élan" sits with "Elan", "Öl" with "Ol", "ß" counts as "ss")
// and a run of digits counts as one number of any length, so "game2" comes before "Game10". Names
// that tie by that rule ("Game.zip" and "game.zip", "game02" and "game2") are ordered by their
// bytes, so the order is total and does not depend on the order the names were read in.

// Appends the sort key of a name's bytes to `key`: bytes whose plain comparison (byte by byte, a
// prefix first) is the natural order, tie-break included. Bytes that are not valid UTF-8 sort
// after every letter.
void appendSortKey(std::vector<unsigned char>& key, QByteArrayView name);

// Negative, zero or positive as `left` comes before, ties with or comes after `right`, without
// the tie-break.
int naturalCompare(QStringView left, QStringView right);

// Whether `left` comes before `right`, tie-break included.
bool naturallyBefore(QStringView left, QStringView right);

// The positions of `names` in natural order: `names` holds each name's bytes followed by a NUL,
// and `starts` where each name begins.
std::vector<std::uint32_t> naturalOrder(std::span<const char> names,
                                        std::span<const std::uint32_t> starts);

} // namespace zendrix
