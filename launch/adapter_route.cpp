// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/adapter_route.h"

#include "launch/process_start.h"

#include "handoff/mame_handoff.h"
#include "names/name_codec.h"

namespace zendrix {

std::optional<AdapterRoute> adapterRoute(const QString& pickedProgram,
                                         const QString& installedAdapter)
{
    const QByteArray name = encodeName(pickedProgram.section(u'/', -1));
    const std::string_view fileName(name.constData(), std::size_t(name.size()));
    if (fileName == handoff::adapterName)
        return AdapterRoute{pickedProgram, {}};
    if (!handoff::isEmulatorName(fileName) || installedAdapter.isEmpty())
        return std::nullopt;
    if (isSameFile(pickedProgram, installedAdapter))
        return AdapterRoute{pickedProgram, {}};
    return AdapterRoute{installedAdapter, pickedProgram};
}

} // namespace zendrix
