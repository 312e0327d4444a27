#include "settings/AccessibleValue.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QVariant>
#include <QWidget>

namespace velmora {

namespace {

const char *const valueProperty = "velmoraAccessibleValue";
const char *const namedByLabelProperty = "velmoraNamedByLabel";

// A widget's accessible interface that answers the stored value text.
class ValuedWidget : public QAccessibleWidget {
public:
    ValuedWidget(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {
        if (qobject_cast<QAbstractButton *>(widget))
            addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return widget()->property(valueProperty).toString();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override {
        if (qobject_cast<QAbstractButton *>(widget()))
            return {pressAction()};
        return QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override {
        if (auto *button = qobject_cast<QAbstractButton *>(widget()); button && name == pressAction()) {
            button->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

// A combo box named by its label, its choice the value; its one child is
// the list of choices, as Qt's own combo box has it.
class LabelledComboBox final : public QAccessibleWidget {
public:
    explicit LabelledComboBox(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }

    int childCount() const override { return box()->view() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override {
        return index == 0 && box()->view() ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        return child && box()->view() && child->object() == box()->view() ? 0 : -1;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value || (t == QAccessible::Name && box()->accessibleName().isEmpty()))
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = box()->view() && box()->view()->isVisible();
        return s;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &name) override {
        if (name != showMenuAction() && name != pressAction())
            return;
        if (box()->view() && box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

QAccessibleInterface *valuedWidgetFactory(const QString &, QObject *object) {
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (auto *box = qobject_cast<QComboBox *>(widget); box && box->property(namedByLabelProperty).toBool())
        return new LabelledComboBox(box);
    if (!widget->property(valueProperty).isValid())
        return nullptr;
    const QAccessible::Role role =
        qobject_cast<QAbstractButton *>(widget) ? QAccessible::Button : QAccessible::Grouping;
    return new ValuedWidget(widget, role);
}

void installFactoryOnce() {
    static const bool installed = [] {
        QAccessible::installFactory(valuedWidgetFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

void setAccessibleValue(QWidget *widget, const QString &value) {
    installFactoryOnce();
    const bool changed = widget->property(valueProperty).toString() != value
                         || !widget->property(valueProperty).isValid();
    widget->setProperty(valueProperty, value);
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(widget, value);
        QAccessible::updateAccessibility(&event);
    }
}

QString accessibleValue(const QWidget *widget) { return widget->property(valueProperty).toString(); }

void nameComboBoxByLabel(QComboBox *box) {
    installFactoryOnce();
    box->setProperty(namedByLabelProperty, true);
    // An interface made before the mark would be kept as it is.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(box);
    if (made && !dynamic_cast<LabelledComboBox *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace velmora
