#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>

class QAbstractButton;
class QComboBox;
class QWidget;

namespace velmora {

// How our custom pieces appear to assistive technologies where a plain Qt
// widget cannot say it. Qt's accessibility factory for them is installed on
// first use.

// `widget` is read as one element with this role: its accessible name,
// description and value, its children ignored.
void markSingleAccessibleElement(QWidget *widget, QAccessible::Role role);
// `widget` only repeats what its neighbours say (a symbol beside its title,
// a label the row's value already reads): an image that assistive
// technologies are told not to show.
void markDecorativeAccessibleElement(QWidget *widget);
// `button` is read as a link (pressed as the button is), selectable; whether
// it is selected is a state of it, set with setAccessibleSelected.
void markLinkAccessibleElement(QAbstractButton *button);
void setAccessibleSelected(QWidget *widget, bool selected);
// The value text read after the name ("Mostly Coding, 62%"). A button given
// one is read as one button with that value.
void setAccessibleValueText(QWidget *widget, const QString &value);
QString accessibleValueText(const QWidget *widget);
// Has assistive technologies name `box` by its accessible name (its label,
// "Keep stills") and read its choice as the value, its list of choices by
// the same label. Qt names a combo box by its current text on Linux, so the
// label would never be read. Call it once the box has its name.
void nameComboBoxByLabel(QComboBox *box);

// The interface of a widget marked above, for elements that add to it.
class SingleAccessibleElement : public QAccessibleWidget {
public:
    SingleAccessibleElement(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
};

} // namespace velmora
