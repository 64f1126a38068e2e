// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the command text given as its one argument and ends at once, as a front-end would that
// is closed right after "Start Game". Exits 0 when the start succeeded.

#include "launch/process_start.h"

#include <QString>

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    return zendrix::startDetachedProgram({.commandText = QString::fromLocal8Bit(argv[1])}) ? 0 : 1;
}
