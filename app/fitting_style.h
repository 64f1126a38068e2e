#pragma once

#include <QProxyStyle>

namespace zendrix {

// The application's style with the one size that the design's rectangles cannot take: an option
// button's round indicator is drawn 195 twips high, the height of the smallest option buttons,
// so that it is whole inside them (the standard styles draw it a pixel or more taller).
// Set on the option buttons; owned by the widget it is parented to.
class FittingStyle : public QProxyStyle
{
    Q_OBJECT

public:
    explicit FittingStyle(QObject* parent);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

} // namespace zendrix
