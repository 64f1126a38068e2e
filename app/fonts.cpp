#include "app/fonts.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {
const QString windowFamily = u"MS Sans Serif"_s;
const QString smallFamily = u"Small Fonts"_s;
const QString comicFamily = u"Comic Sans MS"_s;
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
        break;
    case FontRole::LabelCaption:
        font.setFamily(comicFamily);
        font.setBold(true);
        font.setUnderline(true);
        break;
    case FontRole::CreditLine:
        font.setFamily(comicFamily);
        font.setBold(true);
        break;
    }
    return font;
}

} // namespace zendrix
