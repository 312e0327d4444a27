#pragma once

#include <QColor>

class QWidget;

namespace velmora {

// Secondary text (captions, notes, footers) in the desktop's placeholder
// tone, darkened or lightened only as far as it takes to read at 4.5:1 on
// what lies behind it, in a light palette and a dark one alike. The colour
// follows later palette changes (the desktop switching to dark).
void makeSecondaryText(QWidget *widget);

// Text in an accent colour (the green "On", a warning) made readable the
// same way.
void makeAccentText(QWidget *widget, const QColor &accent);

} // namespace velmora
