#pragma once

#include <QString>
#include <QStringList>

namespace zendrix {

// A command text taken apart the way the platform takes one apart: the program is the text
// before the first space, the arguments are the rest split at runs of spaces. Quotes and
// backslashes are ordinary characters.
struct ProgramCall
{
    QString program;
    QStringList arguments;
};

ProgramCall splitCommandText(const QString& commandText);

// Where a program name leads. A name with a slash is a path as it stands; a bare name is looked
// for in the current folder first, then in the folders of PATH. `filePath` is empty when no
// executable file was found, and `problem` then says why.
struct FoundProgram
{
    QString filePath;
    QString problem;
};

FoundProgram findProgram(const QString& program);

// Starts the program that the command text names, with its arguments, detached: no shell, the
// front-end's current folder and environment, standard input from the null device, a session of
// its own. Returns once the program runs, without waiting for it; false when nothing was started,
// after one line on standard error that names the program and the reason.
bool startDetachedProgram(const QString& commandText);

} // namespace zendrix
