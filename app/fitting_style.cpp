#include "app/fitting_style.h"

#include "app/control_table.h"

#include <QStyleOption>

namespace zendrix {

namespace {
constexpr int indicatorTwips = 195;
} // namespace

FittingStyle::FittingStyle(QObject* parent)
{
    setParent(parent);
}

int FittingStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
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

} // namespace zendrix
