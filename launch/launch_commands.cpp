// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/launch_commands.h"

#include "launch/adapter_route.h"
#include "launch/command_line.h"

#include "handoff/mame_handoff.h"
#include "names/name_codec.h"

using namespace Qt::StringLiterals;

namespace zendrix {

// The fields are filled from the readings as they stand, with no check here: startRefusal() must
// have passed them first, as startGame() sees to. The program stays the picked name even when an
// adapter is set, so the adapter is an addition to the start and not a replacement for it.
ProgramStart gameStart(const ControlReadings& readings, const QString& adapter)
{
    ProgramStart start{readings.executableName,
                       startGameArguments(readings),
                       readings.emulatorFolder,
                       {{QString::fromLatin1(handoff::romFolderVariable), readings.romFolder},
                        {QString::fromLatin1(handoff::romFileVariable), readings.romFileName}}};
    // The view handed to familyOfProgram() points into these bytes, so they need a name of their
    // own that outlives the call.
    const QByteArray name = encodeName(readings.executableName);
    const handoff::EmulatorFamily* family =
        handoff::familyOfProgram(std::string_view(name.constData(), std::size_t(name.size())));
    if (family != nullptr && !adapter.isEmpty()) {
        start.adapter = adapterIn(adapter, *family);
        start.emulatorVariable = QString::fromLatin1(family->emulatorVariable);
    }
    return start;
}

QString startRefusal(const ControlReadings& readings, QStringView emulatorGroup)
{
    // The emulator is checked first, so when both picks are bad the user hears of the missing
    // emulator. An empty start will do, since startFailure() doesn't read it for this problem.
    if (readings.executableName.isEmpty())
        return startFailure({}, {StartProblem::NothingPicked}, emulatorGroup);
    // The cut name is tested because that is what becomes the argument: -x.zip is passed as -x.
    const QString romName = cutRomName(readings.romFileName);
    const QByteArray bytes = encodeName(romName);
    if (!handoff::readsAsOption(std::string_view(bytes.constData(), std::size_t(bytes.size()))))
        return {};
    return u"Zendrix starts no game from the ROM file \""_s + readings.romFileName +
           u"\": its name begins with \"-\", so the emulator would take \""_s + romName +
           u"\" for one of its options rather than for a game's name. Rename the file after its "
           "game, for instance galaga.zip for Galaga."_s;
}

QString startFailure(const ProgramStart& start, const StartOutcome& outcome,
                     QStringView emulatorGroup)
{
    // Both messages below end with this sentence, hence its leading space.
    const QString pick =
        u" Pick the emulator's program, an executable file, in the file list of \"%1\"."_s.arg(
            emulatorGroup);
    switch (outcome.problem) {
    case StartProblem::None:
        return {};
    case StartProblem::NothingPicked:
        return u"Zendrix starts no game: no emulator is picked."_s + pick;
    case StartProblem::NotFound:
    case StartProblem::NotExecutable:
    case StartProblem::NotStarted:
        break;
    }
    // Joined with + and not through arg(), so a %1 in a program's name stays as it is.
    return u"Zendrix starts no game: the emulator \""_s + start.program +
           u"\" cannot be started: "_s + outcome.reason + u"."_s + pick;
}

void startGame(const ControlReadings& readings, const PlatformServices& services, QWidget* parent,
               QStringView emulatorGroup, const StartRunner& run)
{
    if (const QString refusal = startRefusal(readings, emulatorGroup); !refusal.isEmpty()) {
        services.showMessage(parent, refusal);
        return;
    }
    if (!services.startProcess)
        return;
    // The runner may call these after startGame() has returned, so they hold copies: the start is
    // built now from the current readings, and the caption becomes a string of its own. Only
    // `parent` is a bare pointer and must still exist when the second one runs.
    run([start = gameStart(readings, services.adapter), startProcess = services.startProcess,
         group =
             emulatorGroup.toString()] { return startFailure(start, startProcess(start), group); },
        [showMessage = services.showMessage, parent](const QString& failure) {
            if (!failure.isEmpty())
                showMessage(parent, failure);
        });
}

void showConfig(const ControlReadings& readings, const PlatformServices& services, QWidget* parent)
{
    // Nothing is refused here: with no files picked the line simply begins with two spaces.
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
    // Not an else: the box is read anew after the first message, so one unchecked in the meantime
    // gets both.
    if (readState() == 0)
        services.showMessage(parent, optionMessage(box, 0));
}

} // namespace zendrix
