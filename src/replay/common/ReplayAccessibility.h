#pragma once

#include "platform/AccessibleElement.h"

namespace velmora {

// How the replay window's own pieces appear to assistive technologies: the
// timeline strip as one adjustable element, a slot row's header as a
// selectable heading, the slot list's rows in the order they are placed. The
// other pieces are marked with AccessibleElement.

// The accessible children of `container` come in the order they are placed
// on screen (top to bottom, then left to right; hidden ones last), not in the
// order they were made: the slot list reuses its rows for other slots.
void orderAccessibleChildrenByPlace(QWidget *container);

// Makes sure the factory is installed (the widgets call it).
void installReplayAccessibility();

} // namespace velmora
