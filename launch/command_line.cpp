// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/command_line.h"

#include "names/name_codec.h"

namespace zendrix {

namespace {

constexpr int romExtensionLength = 4;

QString commandLineFor(const ControlReadings& readings, QStringView noneText)
{
    return assembleCommandLine(readings.executableName, cutRomName(readings.romFileName),
                               joinOptionString(fillSwitchSlots(readings, noneText)));
}

} // namespace

QString cutRomName(const QString& romFileName)
{
    qsizetype end = romFileName.size();
    for (int dropped = 0; dropped < romExtensionLength; ++dropped) {
        if (end == 0)
            return romFileName;
        end = characterStart(romFileName, end);
    }
    return romFileName.left(end);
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

QString startGameCommandLine(const ControlReadings& readings)
{
    return commandLineFor(readings, startGameNoneText);
}

QString showConfigCommandLine(const ControlReadings& readings)
{
    return commandLineFor(readings, showConfigNoneText);
}

} // namespace zendrix
