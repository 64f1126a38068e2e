// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/fonts.h"

#include <QFontDatabase>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

constexpr QStringView windowFace = u"MS Sans Serif";
constexpr QStringView smallFace = u"Small Fonts";
constexpr QStringView comicFace = u"Comic Sans MS";
constexpr QStringView sansFallback = u"Liberation Sans"; // Arial's metrics
constexpr QStringView comicFallback = u"Comic Neue";

// The window's captions were sized for a narrow bitmap face: its sans fallback is drawn at 90 %
// of its width, so that the longest ones ("Keyboard", the volume scale) fit their rectangles
// at the design's height. Comic Neue and the small captions fit as they are.
constexpr int windowFallbackStretch = 90;

QFont face(QStringView family, qreal points, int stretch = QFont::Unstretched)
{
    QFont font(family.toString());
    font.setPointSizeF(points);
    font.setStretch(stretch);
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    // Crisp, like the classic bitmap faces, and quicker to draw than the light autohinting.
    font.setHintingPreference(QFont::PreferFullHinting);
    // Plain glyph by glyph, without kerning or ligatures, as the classic faces were set; this
    // spares the text shaping that took a fifth of the window's start-up.
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setKerning(false);
    return font;
}

} // namespace

ControlFonts::ControlFonts()
{
    const QStringList installed = QFontDatabase::families();
    m_classicWindowFace = installed.contains(windowFace);
    m_classicSmallFace = installed.contains(smallFace);
    m_classicComicFace = installed.contains(comicFace);
}

QFont ControlFonts::font(FontRole role) const
{
    const QFont window = m_classicWindowFace ? face(windowFace, 8.25)
                                             : face(sansFallback, 8.25, windowFallbackStretch);
    const auto comic = [this] {
        return m_classicComicFace ? face(comicFace, 8.25) : face(comicFallback, 8.25);
    };
    QFont font;
    switch (role) {
    case FontRole::Default:
        return window;
    case FontRole::Text:
        font = window;
        font.setStyleStrategy(QFont::PreferDefault);
        font.setKerning(true);
        return font;
    case FontRole::FrameCaption:
        font = window;
        font.setBold(true);
        font.setUnderline(true);
        return font;
    case FontRole::SmallCaption:
        return m_classicSmallFace ? face(smallFace, 6.75) : face(sansFallback, 6.75);
    case FontRole::LabelCaption:
        font = comic();
        font.setBold(true);
        font.setUnderline(true);
        return font;
    case FontRole::CreditLine:
        font = comic();
        font.setBold(true);
        return font;
    }
    Q_UNREACHABLE();
    return font;
}

} // namespace zendrix
