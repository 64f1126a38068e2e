#pragma once

#include <QFont>

namespace zendrix {

enum class FontRole
{
    Default,      // the window's font
    FrameCaption, // the window's font, bold and underlined
    SmallCaption, // the inner frames' captions
    LabelCaption, // the section labels: bold, underlined
    CreditLine,   // the About window's credit lines: bold
};

// The windows ask for their fonts by their classic names; this maps each name to a face that is
// installed where the classic one is not (Comic Neue for Comic Sans MS, a sans face for the
// others), so the captions keep their size and fit their controls.
void installFontSubstitutions();

// The font of a control with the given role; every attribute is set, so no caption inherits bold
// or underline from the frame it sits in.
QFont fontFor(FontRole role);

} // namespace zendrix
