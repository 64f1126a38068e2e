// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/launch_commands.h"

#include "launch/command_line.h"

using namespace Qt::StringLiterals;

namespace zendrix {

ProgramStart gameStart(const ControlReadings& readings)
{
    return {startGameCommandLine(readings),
            readings.emulatorFolder,
            {{u"ZENDRIX_ROM_FOLDER"_s, readings.romFolder},
             {u"ZENDRIX_ROM_FILE"_s, readings.romFileName}}};
}

void startGame(const ControlReadings& readings, const PlatformServices& services)
{
    if (services.startProcess)
        services.startProcess(gameStart(readings));
}

void showConfig(const ControlReadings& readings, const PlatformServices& services, QWidget* parent)
{
    services.showMessage(parent, showConfigCommandLine(readings));
}

QString optionMessage(const CheckBoxSwitches& box, int state)
{
    QString message = checkBoxSwitch(box, state);
    if (message.endsWith(u' '))
        message.chop(1);
    return message;
}

void announceOption(const CheckBoxSwitches& box, const std::function<int()>& readState,
                    const PlatformServices& services, QWidget* parent)
{
    if (readState() == 1)
        services.showMessage(parent, optionMessage(box, 1));
    if (readState() == 0)
        services.showMessage(parent, optionMessage(box, 0));
}

} // namespace zendrix
