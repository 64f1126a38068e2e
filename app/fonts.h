// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

namespace zendrix {

enum class FontRole
{
    Default,      // the window's font, for its fixed captions
    Text,         // the window's face for names and typed text: shaped and kerned
    FrameCaption, // the window's font, bold and underlined
    SmallCaption, // the inner frames' captions
    LabelCaption, // the section labels: bold, underlined
    CreditLine,   // the About window's credit lines: bold
};

// The fonts of the windows' controls, one per role. Each role names a classic face (MS Sans
// Serif, Small Fonts, Comic Sans MS); where that face is not installed, the role uses the face
// its captions were fitted to instead: Liberation Sans, drawn narrower for the window's font, and
// Comic Neue. The fallback is asked for by name, so that no search for a substitute runs.
// The fixed captions are set glyph by glyph, without text shaping or kerning, as the classic
// bitmap faces were, which keeps the window's start quick. Names and typed text (the lists, the
// drop-down boxes' text fields) take the Text role: the same face, shaped and kerned, so that a
// decomposed accent sits on its letter and Arabic letters join.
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
