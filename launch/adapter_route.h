// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "handoff/mame_handoff.h"
#include "machines/adapter_request.h"

#include <QString>

#include <optional>

namespace zendrix {

// The family whose builds install a program by the file name that `program` (a name or a path)
// ends in; nothing for another name.
const handoff::EmulatorFamily* familyOfProgram(const QString& program);

// Where the family's adapter lies in `adapterFolder`: the folder's path and the adapter's name.
QString adapterIn(const QString& adapterFolder, const handoff::EmulatorFamily& family);

// Which adapter to ask, if any, for the program picked at `pickedProgram` (its path), where the
// adapters are installed in `installedAdapter`, the folder beside the front-end
// (PlatformServices::adapter):
// - a program named as a family's adapter (zendrix-mame) is that adapter: it is asked;
// - a program named as a family's builds (mame or mame64) is reached through that family's
//   adapter in the folder, which is handed the picked program; when the picked file is that
//   adapter itself (a link or hard link to it), the adapter is asked directly;
// - any other program, or one whose family has no adapter in the folder, has none.
std::optional<AdapterRoute> adapterRoute(const QString& pickedProgram,
                                         const QString& installedAdapter);

} // namespace zendrix
