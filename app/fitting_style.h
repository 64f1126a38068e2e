// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

namespace zendrix {

// The application's style with the sizes that the design's rectangles cannot take, set on the
// frames and option buttons of a window:
// - an option button's round indicator is drawn 195 twips high, the height of the smallest
//   option buttons, so that it is whole inside them (the standard styles draw it a pixel or
//   more taller);
// - a captioned frame's line runs right under its caption, where the standard style leaves room
//   for a check box these frames do not have, and would cross the first row of buttons. It is
//   drawn as a plain line, which also spares scaling the style's frame picture at start-up.
// Owned by the object it is parented to.
class FittingStyle : public QProxyStyle
{
    Q_OBJECT

public:
    explicit FittingStyle(QObject* parent);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

} // namespace zendrix
