#pragma once

#include <QWidget>

namespace velmora {

// Whether what `widget` draws can be seen: it is shown and its window is not
// minimised. Qt keeps a minimised window's widgets visible (isVisible), and
// sends them a spontaneous show event when the window is restored: the place
// to start what was left undone meanwhile.
inline bool isOnScreen(const QWidget &widget) { return widget.isVisible() && !widget.window()->isMinimized(); }

} // namespace velmora
