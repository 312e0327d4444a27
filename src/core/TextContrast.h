#pragma once

#include <QColor>

namespace velmora {

// Text contrast as the accessibility guidelines measure it: relative
// luminance of sRGB colours and the ratio (L1 + 0.05) / (L2 + 0.05), from 1:1
// to 21:1. Body text wants at least 4.5:1.
inline constexpr double minimumTextContrast = 4.5;

double relativeLuminance(const QColor &color);
double contrastRatio(const QColor &a, const QColor &b);

// `color` drawn over the opaque `background`, its alpha blended in.
QColor composited(const QColor &color, const QColor &background);

// `color` (its alpha blended over `background`) as little changed as it takes
// to reach `minimum`:1 against `background`: mixed step by step towards
// `ink`, the palette's strongest text colour there. When even `ink` falls
// short, black or white, whichever reads better.
QColor readableOn(const QColor &color, const QColor &background, const QColor &ink,
                  double minimum = minimumTextContrast);

} // namespace velmora
