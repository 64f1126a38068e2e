// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/adapter_route.h"

#include "launch/process_start.h"

#include "names/name_codec.h"

#include <QDir>

#include <string_view>

namespace zendrix {

namespace {

// The bytes of the last part of a name or path.
QByteArray fileNameOf(const QString& program)
{
    // A bare name has no slash and comes back whole; "/usr/bin/mame" gives "mame". A path that
    // ends in a slash gives an empty name, which no family has.
    return encodeName(program.section(u'/', -1));
}

// The view borrows the bytes: it may be used only while `bytes` lives, so the calls below finish
// with it within one expression.
std::string_view view(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

QString textOf(std::string_view name)
{
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

} // namespace

const handoff::EmulatorFamily* familyOfProgram(const QString& program)
{
    // The result points into the constant family table, not into the temporary bytes, so it stays
    // valid.
    return handoff::familyOfProgram(view(fileNameOf(program)));
}

QString adapterIn(const QString& adapterFolder, const handoff::EmulatorFamily& family)
{
    return QDir(adapterFolder).filePath(textOf(family.adapterName));
}

std::optional<AdapterRoute> adapterRoute(const QString& pickedProgram,
                                         const QString& installedAdapter)
{
    // The adapter's own name is tried first and needs no installed folder. The route's emulator
    // stays empty, as nothing was picked besides the adapter.
    if (const handoff::EmulatorFamily* adapter =
            handoff::familyOfAdapter(view(fileNameOf(pickedProgram))))
        return AdapterRoute{pickedProgram, {}, QString::fromLatin1(adapter->emulatorVariable)};
    const handoff::EmulatorFamily* family = familyOfProgram(pickedProgram);
    if (family == nullptr || installedAdapter.isEmpty())
        return std::nullopt;
    const QString adapter = adapterIn(installedAdapter, *family);
    // findProgram() takes a path with a slash as it stands.
    if (findProgram(adapter).filePath.isEmpty())
        return std::nullopt;
    const QString variable = QString::fromLatin1(family->emulatorVariable);
    // Without this test, an adapter reached through a link named "mame" would be handed itself as
    // the emulator to start.
    if (isSameFile(pickedProgram, adapter))
        return AdapterRoute{pickedProgram, {}, variable};
    return AdapterRoute{adapter, pickedProgram, variable};
}

} // namespace zendrix
