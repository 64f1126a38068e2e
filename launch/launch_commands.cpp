// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/launch_commands.h"

#include "launch/adapter_route.h"
#include "launch/command_line.h"

#include "handoff/mame_handoff.h"
#include "names/name_codec.h"

using namespace Qt::StringLiterals;

namespace zendrix {

ProgramStart gameStart(const ControlReadings& readings, const QString& adapter)
{
    ProgramStart start{readings.executableName,
                       startGameArguments(readings),
                       readings.emulatorFolder,
                       {{QString::fromLatin1(handoff::romFolderVariable), readings.romFolder},
                        {QString::fromLatin1(handoff::romFileVariable), readings.romFileName}}};
    const QByteArray name = encodeName(readings.executableName);
    const handoff::EmulatorFamily* family =
        handoff::familyOfProgram(std::string_view(name.constData(), std::size_t(name.size())));
    if (family != nullptr && !adapter.isEmpty()) {
        start.adapter = adapterIn(adapter, *family);
        start.emulatorVariable = QString::fromLatin1(family->emulatorVariable);
    }
    return start;
}

QString startRefusal(const ControlReadings& readings)
{
    const QString romName = cutRomName(readings.romFileName);
    const QByteArray bytes = encodeName(romName);
    if (!handoff::readsAsOption(std::string_view(bytes.constData(), std::size_t(bytes.size()))))
        return {};
    return u"Zendrix starts no game from the ROM file \""_s + readings.romFileName +
           u"\": its name begins with \"-\", so the emulator would take \""_s + romName +
           u"\" for one of its options rather than for a game's name. Rename the file after its "
           "game, for instance galaga.zip for Galaga."_s;
}

void startGame(const ControlReadings& readings, const PlatformServices& services, QWidget* parent)
{
    if (const QString refusal = startRefusal(readings); !refusal.isEmpty()) {
        services.showMessage(parent, refusal);
        return;
    }
    if (services.startProcess)
        services.startProcess(gameStart(readings, services.adapter));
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
