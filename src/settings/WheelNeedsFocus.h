#pragma once

class QWidget;

namespace velmora {

// The combo boxes, spin boxes and sliders under `root` take the mouse wheel
// only while they have the keyboard focus, and take the focus only from the
// keyboard (Tab), not from a click. A wheel turned over one otherwise scrolls
// the pane around it: scrolling the settings past a picker, even one just
// chosen with the mouse, changes nothing (a shorter retention would delete
// stills at once).
void wheelNeedsKeyboardFocus(QWidget *root);

} // namespace velmora
