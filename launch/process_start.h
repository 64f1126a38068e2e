// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace zendrix {

// What a start is asked to run: a program, each of its arguments exactly as given, where the
// program was picked, and what it finds in its environment besides the front-end's own
// variables. No argument is ever split, joined, quoted or read by a shell: a space, a quote or a
// "$" in one is just a character of it.
struct ProgramStart
{
    // The program's name as picked, looked for by findProgram(); also its first argument.
    QString program;
    // Its arguments after its name, in order.
    QStringList arguments = {};
    // The folder the program was picked in, looked in first for a bare program name; empty for
    // none.
    QString programFolder = {};
    // Name and value of each variable set for the program, in place of the front-end's own of
    // that name.
    QList<std::pair<QString, QString>> environment = {};
    // The adapter that speaks for the program's emulator family (handoff/mame_handoff.h), when
    // the program is to be started through it: the adapter then runs in the program's place with
    // the same arguments and the program's real path in `emulatorVariable` (the family's, such
    // as ZENDRIX_MAME). Empty, or naming no executable file, or naming the very file the
    // program's name leads to: the program is started itself.
    QString adapter = {};
    QString emulatorVariable = {};
};

// Why a start started nothing.
enum class StartProblem
{
    None,
    // No program name was given: none was picked.
    NothingPicked,
    // No file of that name is where the program is looked for.
    NotFound,
    // A file of that name is there, but none is an executable file.
    NotExecutable,
    // The program was found, but the system did not start it.
    NotStarted,
};

// Where a program name leads. A name with a slash is a path as it stands; a bare name is looked
// for in `programFolder` first (when given), then in the current folder, then in the folders of
// PATH. A file that is there but not an executable file is passed over. `filePath` is empty when
// no executable file was found; `problem` then says why in words, and `kind` which way.
struct FoundProgram
{
    QString filePath;
    QString problem;
    StartProblem kind = StartProblem::None;
};

// What became of a start: started, or why not, with the reason in words (empty when started).
struct StartOutcome
{
    StartProblem problem = StartProblem::None;
    QString reason = {};

    bool started() const { return problem == StartProblem::None; }
    explicit operator bool() const { return started(); }
};

FoundProgram findProgram(const QString& program, const QString& programFolder = {});

// Whether two paths lead to one file (a link or a hard link to it included), asked of the
// system by the names' bytes.
bool isSameFile(const QString& one, const QString& other);

// Starts the start's program with its arguments, detached (process/spawn.h): no shell, the
// front-end's current folder, its environment with the start's variables set, standard input
// from the null device, a session of its own, no other descriptor of the front-end's, no signal
// blocked or ignored. The program's first argument is its name as the start gives it (the
// adapter's path, when the start goes through it). Returns once the program runs, without
// waiting for it, which is collected once it has ended; when nothing was started (an empty
// program name included), says why, after one line on standard error that names the program and
// the reason. It may be called from any thread.
StartOutcome startDetachedProgram(const ProgramStart& start);

} // namespace zendrix
