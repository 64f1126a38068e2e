#pragma once

#include <QString>

namespace zendrix {

// What the option controls and the two file lists held when a button was pressed: the plain
// input of the switch tables, of the command line and of the start, free of any widget. The
// defaults are the window's state as it opens, with no file selected and no folder read.
struct ControlReadings
{
    QString executableName; // selected file of the emulator file list, empty when none
    QString romFileName;    // selected file of the ROM file list, empty when none
    QString emulatorFolder; // the folder the emulator file list shows
    QString romFolder;      // the folder the ROM file list shows

    QString soundcard;                                          // empty until an item is picked
    QString screenmode = QStringLiteral("[Please select one]"); // typed or picked text
    QString monitor = QStringLiteral("Select Type");            // disabled: never changes
    QString samplerate = QStringLiteral("[Select]");            // typed or picked text

    // Check boxes: 0 unchecked, 1 checked (not Qt::CheckState, where 1 is partly checked).
    int tweak = 0;
    int stretch = 0;
    int scanlines = 0;
    int vsync = 0;
    int tripple = 1;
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
};

} // namespace zendrix
