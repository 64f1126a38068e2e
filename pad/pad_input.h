// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zendrix {

// What Zendrix reads of a game controller, in the layout SDL gives every controller it knows:
// the face buttons by their place (South is the bottom one, East the right one, whatever is
// printed on them), and the left stick as four directions, each pushed or not.
enum class PadInput
{
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    StickUp,
    StickDown,
    StickLeft,
    StickRight,
    South,
    East,
    Start,
    Back,
    LeftShoulder,
    RightShoulder,
};

// An input of one pad pressed or released. `pad` tells the pads apart: it is never reused while
// the program runs, also when the same pad is plugged in again.
struct PadEvent
{
    int pad = 0;
    PadInput input = PadInput::South;
    bool pressed = false;

    friend bool operator==(const PadEvent&, const PadEvent&) = default;
};

} // namespace zendrix
