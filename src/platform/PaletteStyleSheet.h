#pragma once

#include <QPalette>
#include <QString>
#include <functional>

class QWidget;

namespace velmora {

// A style sheet made from the palette a widget inherits (its parent's, or
// the application's for a window).
using PaletteStyleSheet = std::function<QString(const QPalette &)>;

// Sets the sheet `make` gives on `widget`, and makes and sets it again
// whenever that palette changes (the desktop turning dark): a sheet's own
// palette(...) colours are read once, as it is set, and never follow. Main
// thread.
void setPaletteStyleSheet(QWidget *widget, PaletteStyleSheet make);

} // namespace velmora
