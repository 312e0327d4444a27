#pragma once

#include <QString>

class QWidget;

namespace velmora {

// Gives `widget` an accessible value text (what a screen reader reads after
// the name, e.g. "Open" or "On"), which plain Qt widgets cannot carry. The
// widget keeps its role; a button keeps its press action. Main thread only.
void setAccessibleValue(QWidget *widget, const QString &value);
// The value set above; empty when none.
QString accessibleValue(const QWidget *widget);

} // namespace velmora
