#include "core/TextContrast.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor mixed(const QColor &from, const QColor &to, double t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

} // namespace

double relativeLuminance(const QColor &color) {
    const QColor c = color.toRgb();
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double contrastRatio(const QColor &a, const QColor &b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor composited(const QColor &color, const QColor &background) {
    const QColor c = color.toRgb();
    QColor opaque = mixed(background.toRgb(), QColor::fromRgbF(c.redF(), c.greenF(), c.blueF()), c.alphaF());
    opaque.setAlpha(255);
    return opaque;
}

QColor readableOn(const QColor &color, const QColor &background, const QColor &ink, double minimum) {
    const QColor back = composited(background, Qt::white);
    const QColor start = composited(color, back);
    if (contrastRatio(start, back) >= minimum)
        return start;
    const QColor strongest = composited(ink, back);
    if (contrastRatio(strongest, back) >= minimum) {
        // Twenty steps: fine enough that the tone stays as light as it may.
        for (int step = 1; step <= 20; ++step) {
            const QColor candidate = mixed(start, strongest, step / 20.0);
            if (contrastRatio(candidate, back) >= minimum)
                return candidate;
        }
        return strongest;
    }
    return contrastRatio(Qt::black, back) >= contrastRatio(Qt::white, back) ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace velmora
