#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

namespace velmora {

// How the replay window's custom pieces appear to assistive technologies.
// Qt's accessibility factory for them is installed on first use.

// `widget` is read as one element with this role: its accessible name,
// description and value, its children ignored. NoRole hides it.
void markSingleAccessibleElement(QWidget *widget, QAccessible::Role role);
// The value text read after the name ("Mostly Coding, 62%").
void setAccessibleValueText(QWidget *widget, const QString &value);
QString accessibleValueText(const QWidget *widget);

// Makes sure the factory is installed (the widgets below call it).
void installReplayAccessibility();

} // namespace velmora
