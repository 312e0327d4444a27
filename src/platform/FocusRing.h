#pragma once

#include <QRectF>

class QAbstractButton;
class QPainter;
class QPalette;
class QWidget;

namespace velmora {

// The keyboard focus mark of our windows: a ring in the desktop's highlight
// colour, drawn inside the control's own bounds so no parent clips it.
inline constexpr double focusRingWidth = 2;
// Wider where the control follows the desktop's increased contrast.
inline constexpr double focusRingContrastWidth = 3;
inline constexpr double focusRingRadius = 4;

// Strokes the ring just inside `bounds` with corners of `radius`; `opacity`
// lets a control fade it in and out with its own focus animation.
void paintFocusRing(QPainter &painter, const QRectF &bounds, double radius, const QPalette &palette,
                    bool increasedContrast = false, double opacity = 1);

// For a standard control whose style draws no clear mark of its own (flat
// tool buttons, a combo box): the ring over it while it holds the keyboard.
// A button so marked also takes Return and Enter as it takes Space.
void markKeyboardFocus(QWidget *control, double radius = focusRingRadius);

// Return and Enter press `button` as Space does, for a button that paints its
// own ring.
void pressOnReturn(QAbstractButton *button);

} // namespace velmora
