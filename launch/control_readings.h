// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace zendrix {

// What the option controls and the two file lists held when a button was pressed: the plain
// input of the switch tables, of the command line and of the start, free of any widget. A default
// reading is empty, 0 or false throughout; the window's state as it opens is its control table's.
struct ControlReadings
{
    QString executableName; // selected file of the emulator file list, empty when none
    QString romFileName;    // selected file of the ROM file list, empty when none
    QString emulatorFolder; // the folder the emulator file list shows
    QString romFolder;      // the folder the ROM file list shows

    // Drop-down boxes: the typed or picked text; a drop-down list's is empty until a pick.
    QString soundcard;
    QString screenmode;
    QString monitor;
    QString samplerate;

    // Check boxes: 0 unchecked, 1 checked (not Qt::CheckState, where 1 is partly checked).
    int tweak = 0;
    int stretch = 0;
    int scanlines = 0;
    int vsync = 0;
    int tripple = 0;
    int audiotype = 0;
    int fmsound = 0;

    // Option buttons: true when selected.
    bool clockwise = false;
    bool anticlock = false;
    bool norot = false;
    bool flipx = false;
    bool flipy = false;
    bool noflip = false;
    bool depth = false;
    bool depthb = false;
    bool autodep = false;

    friend bool operator==(const ControlReadings&, const ControlReadings&) = default;
};

} // namespace zendrix
