#pragma once

#include <QStringList>
#include <QStringView>

namespace zendrix {

// The order a person expects for file and folder names: letter case is ignored and a run of
// digits counts as one number, so "game2" comes before "Game10". Names that differ only in case
// or in leading zeros ("Game.zip", "game.zip") still get a fixed order, by their plain text.
bool naturallyBefore(QStringView left, QStringView right);

// Negative, zero or positive as `left` comes before, ties with or comes after `right` in the
// natural order, without the plain-text tie-break.
int naturalCompare(QStringView left, QStringView right);

void sortNaturally(QStringList& names);

} // namespace zendrix
