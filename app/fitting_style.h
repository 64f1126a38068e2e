// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

namespace zendrix {

// Fits the option buttons and the captioned frames of a window to the rectangles of its control
// table, which the application's style does not: it is that style with two changes:
// - an option button's round indicator is drawn 195 twips high, the height of the smallest
//   option buttons, so that it is whole inside them (the standard styles draw it a pixel or
//   more taller);
// - a captioned frame's line runs right under its caption, where the standard style leaves room
//   for a check box these frames do not have, and would cross the first row of buttons. It is
//   drawn as a plain line, which also spares scaling the style's frame picture at start-up.
// Set on those controls only; owned by the object it is parented to.
class IndicatorAndFrameFitStyle : public QProxyStyle
{
    Q_OBJECT

public:
    explicit IndicatorAndFrameFitStyle(QObject* parent);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

} // namespace zendrix
