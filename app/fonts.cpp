#include "app/fonts.h"

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {
const QString windowFamily = u"MS Sans Serif"_s;
const QString smallFamily = u"Small Fonts"_s;
const QString comicFamily = u"Comic Sans MS"_s;

// The window's captions were sized for a narrow bitmap face: its sans fallback is drawn at 90 %
// of its width, so that the longest ones ("Keyboard", the volume scale) fit their rectangles
// at the design's height. Comic Neue and the small captions fit as they are.
constexpr int windowStretch = 90;
} // namespace

void installFontSubstitutions()
{
    // Narrow sans faces first: the captions were sized for a narrow bitmap face.
    const QStringList sans{u"Liberation Sans"_s, u"Arial"_s, u"DejaVu Sans"_s, u"Sans Serif"_s};
    QFont::insertSubstitutions(windowFamily, sans);
    QFont::insertSubstitutions(smallFamily, sans);
    QFont::insertSubstitutions(comicFamily, {u"Comic Neue"_s, u"Comic Sans"_s, u"DejaVu Sans"_s});
}

QFont fontFor(FontRole role)
{
    QFont font(windowFamily);
    font.setPointSizeF(8.25);
    font.setStretch(windowStretch);
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    switch (role) {
    case FontRole::Default:
        break;
    case FontRole::FrameCaption:
        font.setBold(true);
        font.setUnderline(true);
        break;
    case FontRole::SmallCaption:
        font.setFamily(smallFamily);
        font.setPointSizeF(6.75);
        font.setStretch(QFont::Unstretched);
        break;
    case FontRole::LabelCaption:
        font.setFamily(comicFamily);
        font.setStretch(QFont::Unstretched);
        font.setBold(true);
        font.setUnderline(true);
        break;
    case FontRole::CreditLine:
        font.setFamily(comicFamily);
        font.setStretch(QFont::Unstretched);
        font.setBold(true);
        break;
    }
    return font;
}

} // namespace zendrix
