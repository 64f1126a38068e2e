// SPDX-License-Identifier: GPL-3.0-or-later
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

// The fonts of the windows' controls, one per role. Each role names a classic face (MS Sans
// Serif, Small Fonts, Comic Sans MS); where that face is not installed, the role uses the face
// its captions were fitted to instead: Liberation Sans, drawn narrower for the window's font, and
// Comic Neue. The fallback is asked for by name, so that no search for a substitute runs.
class ControlFonts
{
public:
    ControlFonts(); // looks up which classic faces are installed

    // Every attribute is set, so no caption inherits bold or underline from its frame.
    QFont font(FontRole role) const;

private:
    bool m_classicWindowFace;
    bool m_classicSmallFace;
    bool m_classicComicFace;
};

} // namespace zendrix
