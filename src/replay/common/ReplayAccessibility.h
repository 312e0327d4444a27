#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

namespace velmora {

// How the replay window's custom pieces appear to assistive technologies.
// Qt's accessibility factory for them is installed on first use.

// `widget` is read as one element with this role: its accessible name,
// description and value, its children ignored.
void markSingleAccessibleElement(QWidget *widget, QAccessible::Role role);
// `widget` is a picture that only repeats what its neighbours say: an image
// that assistive technologies are told not to show.
void markDecorativeAccessibleElement(QWidget *widget);
// The accessible children of `container` come in the order they are placed
// on screen (top to bottom, then left to right; hidden ones last), not in the
// order they were made: the slot list reuses its rows for other slots.
void orderAccessibleChildrenByPlace(QWidget *container);
// The value text read after the name ("Mostly Coding, 62%").
void setAccessibleValueText(QWidget *widget, const QString &value);
QString accessibleValueText(const QWidget *widget);

// Makes sure the factory is installed (the widgets below call it).
void installReplayAccessibility();

} // namespace velmora
