// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/command_line.h"

#include "handoff/mame_handoff.h"
#include "names/name_codec.h"

#include <string>
#include <string_view>

namespace zendrix {

// On the name's bytes, by the rule that zendrix-mame applies too: the two must agree on which
// ROM name a file gives. The codec's round trip is exact, so only the cut changes the name.
QString cutRomName(const QString& romFileName)
{
    const QByteArray bytes = encodeName(romFileName);
    const std::string romName =
        handoff::cutRomName(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    return decodeName(QByteArrayView(romName.data(), qsizetype(romName.size())));
}

QString joinOptionString(const SwitchSlots& switchSlots)
{
    QString options;
    for (const SwitchSlot slot : launchOrder)
        options += switchSlots[slot];
    return options;
}

QString assembleCommandLine(const QString& executableName, const QString& romName,
                            const QString& optionString)
{
    return executableName + u' ' + romName + u' ' + optionString;
}

QStringList startGameArguments(const ControlReadings& readings)
{
    QStringList arguments;
    if (const QString romName = cutRomName(readings.romFileName); !romName.isEmpty())
        arguments << romName;
    // The option string holds only the switch tables' own words, so nothing that came from
    // outside is split here.
    arguments << joinOptionString(fillSwitchSlots(readings, startGameNoneText))
                     .split(u' ', Qt::SkipEmptyParts);
    return arguments;
}

QString showConfigCommandLine(const ControlReadings& readings)
{
    return assembleCommandLine(readings.executableName, cutRomName(readings.romFileName),
                               joinOptionString(fillSwitchSlots(readings, showConfigNoneText)));
}

} // namespace zendrix
