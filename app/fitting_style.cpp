// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/fitting_style.h"

#include "app/control_table.h"

#include <QPainter>
#include <QStyleOption>

namespace zendrix {

namespace {
// Overrides three queries of the wrapped style and passes every other metric, sub-rectangle and
// primitive through unchanged. The indicator size goes through the same rounding as the control
// rectangles: (195 * 2 + 15) / 30 = 13 pixels.
constexpr int indicatorTwips = 195;
} // namespace

IndicatorAndFrameFitStyle::IndicatorAndFrameFitStyle(QObject* parent)
{
    setParent(parent);
}

int IndicatorAndFrameFitStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                           const QWidget* widget) const
{
    switch (metric) {
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return twipsToPixels(indicatorTwips);
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect IndicatorAndFrameFitStyle::subControlRect(ComplexControl control,
                                                const QStyleOptionComplex* option, SubControl part,
                                                const QWidget* widget) const
{
    const QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    // The cast gives null when the option is not a group box's, so `box` is tested before its text
    // is read; a box without a caption keeps the base rectangle.
    if (control != CC_GroupBox || part != SC_GroupBoxFrame || !box || box->text.isEmpty())
        return rect;
    QRect frame = box->rect;
    // QRect's bottom() is the last row inside the rectangle, hence the + 1: a caption ending at
    // row 14 puts the line at row 15. setTop() leaves the bottom edge in place, so the frame gets
    // shorter rather than moving down.
    frame.setTop(QProxyStyle::subControlRect(control, option, SC_GroupBoxLabel, widget).bottom() +
                 1);
    return frame;
}

void IndicatorAndFrameFitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                              QPainter* painter, const QWidget* widget) const
{
    if (element != PE_FrameGroupBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QRect& r = option->rect;
    const QColor line = option->palette.color(QPalette::Window).darker(140);
    painter->fillRect(r.left(), r.top(), r.width(), 1, line);
    // right() and bottom() are inclusive, so all four one-pixel strips lie within the rectangle.
    painter->fillRect(r.left(), r.bottom(), r.width(), 1, line);
    painter->fillRect(r.left(), r.top(), 1, r.height(), line);
    painter->fillRect(r.right(), r.top(), 1, r.height(), line);
}

} // namespace zendrix
