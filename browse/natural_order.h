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

// The key that carries the order is in natural_key.h.

// Whether `left` comes before `right`, tie-break included.
bool naturallyBefore(QStringView left, QStringView right);

// The positions of `names` in natural order: `names` holds each name's bytes followed by a NUL,
// back to back, and `starts` where each name begins, in the order they are packed. Large folders
// are sorted on several threads.
std::vector<std::uint32_t> naturalOrder(std::span<const char> names,
                                        std::span<const std::uint32_t> starts);

} // namespace zendrix
