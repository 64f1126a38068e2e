// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace zendrix {

// How a picked emulator is reached through zendrix-mame, the adapter that speaks for today's
// emulator.
struct AdapterRoute
{
    // The adapter to run.
    QString adapter;
    // The emulator it is to run, handed over in ZENDRIX_MAME; empty when the adapter itself was
    // picked and finds its emulator on its own.
    QString emulator;
};

// Which adapter to ask, if any, for the program picked at `pickedProgram` (its path):
// - a program named zendrix-mame is the adapter itself: it is asked;
// - a program named mame or mame64 (handoff/mame_handoff.h) is reached through
//   `installedAdapter`, the adapter installed beside the front-end (adapterBesideFrontEnd()), which
//   is handed the picked program; when the picked file is that adapter itself (a link or hard link
//   to it), the adapter is asked directly;
// - any other program, or mame and mame64 with no adapter installed, has none.
std::optional<AdapterRoute> adapterRoute(const QString& pickedProgram,
                                         const QString& installedAdapter);

} // namespace zendrix
