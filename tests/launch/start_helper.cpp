// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the program given as its first argument, with the arguments after it, and ends at once,
// as a front-end would that is closed right after "Start Game". Exits 0 when the start succeeded.

#include "launch/process_start.h"

#include <QString>
#include <QStringList>

int main(int argc, char* argv[])
{
    if (argc < 2)
        return 2;
    QStringList arguments;
    for (int at = 2; at < argc; ++at)
        arguments << QString::fromLocal8Bit(argv[at]);
    return zendrix::startDetachedProgram(
               {.program = QString::fromLocal8Bit(argv[1]), .arguments = arguments})
                   .started()
               ? 0
               : 1;
}
