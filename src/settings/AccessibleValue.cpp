#include "settings/AccessibleValue.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace velmora {

namespace {

const char *const valueProperty = "velmoraAccessibleValue";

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

QAccessibleInterface *valuedWidgetFactory(const QString &, QObject *object) {
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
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

} // namespace velmora
