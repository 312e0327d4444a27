#pragma once

#include <QString>

class QComboBox;
class QWidget;

namespace velmora {

// Gives `widget` an accessible value text (what a screen reader reads after
// the name, e.g. "Open" or "On"), which plain Qt widgets cannot carry. The
// widget keeps its role; a button keeps its press action. Main thread only.
void setAccessibleValue(QWidget *widget, const QString &value);
// The value set above; empty when none.
QString accessibleValue(const QWidget *widget);

// Has assistive technologies name `box` by its accessible name (its label,
// "Keep stills") and read its choice as the value. Qt names a combo box by
// its current text on Linux, so the label would never be read.
void nameComboBoxByLabel(QComboBox *box);

} // namespace velmora
