// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "launch/control_readings.h"
#include "launch/platform_services.h"
#include "launch/switch_tables.h"

#include <QString>

#include <functional>

class QWidget;

namespace zendrix {

// What "Start Game" starts: the executable name as the program, and as its arguments the ROM name
// as one argument (none when it is empty), then the switches, each word its own argument; the
// emulator folder, where the program is looked for first; and, for the emulator to find the game
// by, the ROM folder in ZENDRIX_ROM_FOLDER and the ROM file's own name in ZENDRIX_ROM_FILE (both
// set even when empty, so that no value of the front-end's own environment passes for them). A
// program picked under a name of an emulator family's builds (mame or mame64) is started through
// that family's adapter (zendrix-mame) in `adapter`, the folder of the adapters beside the
// front-end (empty for none), so that today's emulator understands the switches; the arguments
// are the same.
ProgramStart gameStart(const ControlReadings& readings, const QString& adapter = {});

// Why "Start Game" starts nothing for the readings, as the message that tells the user so and
// what to do; empty when it may start. No emulator picked is refused, the message naming the
// group it is picked in by `emulatorGroup`, the caption the window shows for it; so is a ROM
// name that a program would take for one of its options (handoff::readsAsOption), whatever the
// program. Nothing is asked of the system.
QString startRefusal(const ControlReadings& readings, QStringView emulatorGroup);

// What "Start Game" tells once the start of `start` came to `outcome`: why no program started
// and what to pick in the group captioned `emulatorGroup`; empty when it started.
QString startFailure(const ProgramStart& start, const StartOutcome& outcome,
                     QStringView emulatorGroup);

// Where Start Game's start runs: a runner calls `start` (which finds, examines and starts the
// program, asking the file system) where it chooses, and then `tell` with what it returned, on
// the thread that called startGame(). The window runs `start` on its work queue.
using StartRunner = std::function<void(std::function<QString()> start,
                                       std::function<void(const QString& failure)> tell)>;

// "Start Game": starts gameStart(readings) through the services' adapter, the start run by
// `run`, or, when the readings are refused, starts nothing and shows startRefusal() at once in a
// message box over `parent`. A start that fails shows startFailure(); one that starts shows
// nothing. Without the services' process start nothing is started or shown.
void startGame(const ControlReadings& readings, const PlatformServices& services, QWidget* parent,
               QStringView emulatorGroup, const StartRunner& run);

// "Show Config": shows the command line that the readings give, "None" and "Auto" choices as
// one space each, in a message box over `parent`; returns once it is dismissed.
void showConfig(const ControlReadings& readings, const PlatformServices& services, QWidget* parent);

// The message for a check box in a state: its switch without the trailing space; empty for a
// state other than 0 or 1.
QString optionMessage(const CheckBoxSwitches& box, int state);

// The click handler of a check box that announces its switch (the switch tables say which).
// `readState` reads the box (0 or 1) and is called twice: a message for the checked state if the
// first reading is 1, then one for the unchecked state if the second reading is 0. Each message
// waits until it is dismissed.
void announceOption(const CheckBoxSwitches& box, const std::function<int()>& readState,
                    const PlatformServices& services, QWidget* parent);

} // namespace zendrix
