#include "platform/AccessibleElement.h"

#include <QAbstractButton>
#include <QVariant>
#include <QWidget>

namespace velmora {

namespace {

const char *const singleRoleProperty = "velmoraSingleElementRole";
const char *const decorativeProperty = "velmoraDecorativeElement";
const char *const valueProperty = "velmoraAccessibleValueText";
const char *const linkProperty = "velmoraLinkElement";
const char *const selectedProperty = "velmoraAccessibleSelected";

// A button with a value text: one element, pressed as the button is.
class ValuedButton final : public QAccessibleWidget {
public:
    explicit ValuedButton(QAbstractButton *button) : QAccessibleWidget(button, QAccessible::Button) {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return accessibleValueText(widget());
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override {
        if (name == pressAction())
            static_cast<QAbstractButton *>(widget())->click();
    }
};

// A button read as a link, with its selected state.
class LinkButton final : public QAccessibleWidget {
public:
    explicit LinkButton(QAbstractButton *button) : QAccessibleWidget(button, QAccessible::Link) {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QAbstractButton *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = widget()->property(selectedProperty).toBool();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override {
        if (name == pressAction())
            static_cast<QAbstractButton *>(widget())->click();
    }
};

QAccessibleInterface *elementFactory(const QString &, QObject *object) {
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(singleRoleProperty);
    if (role.isValid())
        return new SingleAccessibleElement(widget, QAccessible::Role(role.toInt()));
    auto *button = qobject_cast<QAbstractButton *>(widget);
    if (button && button->property(linkProperty).toBool())
        return new LinkButton(button);
    if (button && button->property(valueProperty).isValid())
        return new ValuedButton(button);
    return nullptr;
}

void installElementFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(elementFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

QString SingleAccessibleElement::text(QAccessible::Text t) const {
    if (t == QAccessible::Value)
        return accessibleValueText(widget());
    return QAccessibleWidget::text(t);
}

QAccessible::State SingleAccessibleElement::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    if (widget()->property(decorativeProperty).toBool())
        s.invisible = true;
    return s;
}

void markSingleAccessibleElement(QWidget *widget, QAccessible::Role role) {
    installElementFactory();
    widget->setProperty(singleRoleProperty, int(role));
    // While a screen reader listens, a widget's interface is made as soon as
    // it announces itself (a label does as its text is set): one made before
    // this mark would be kept as it is. Drop it, so the marked one is made.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
    if (made && !dynamic_cast<SingleAccessibleElement *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void markDecorativeAccessibleElement(QWidget *widget) {
    widget->setProperty(decorativeProperty, true);
    markSingleAccessibleElement(widget, QAccessible::Graphic);
}

void markLinkAccessibleElement(QAbstractButton *button) {
    installElementFactory();
    button->setProperty(linkProperty, true);
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(button);
    if (made && !dynamic_cast<LinkButton *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void setAccessibleSelected(QWidget *widget, bool selected) {
    if (widget->property(selectedProperty).toBool() == selected)
        return;
    widget->setProperty(selectedProperty, selected);
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(widget, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void setAccessibleValueText(QWidget *widget, const QString &value) {
    installElementFactory();
    const bool first = !widget->property(valueProperty).isValid();
    const bool changed = first || accessibleValueText(widget) != value;
    widget->setProperty(valueProperty, value);
    // A button's plain interface, made before it had a value, would be kept.
    if (first && qobject_cast<QAbstractButton *>(widget) && !widget->property(singleRoleProperty).isValid()) {
        QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
        if (made && !dynamic_cast<ValuedButton *>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(widget, value);
        QAccessible::updateAccessibility(&event);
    }
}

QString accessibleValueText(const QWidget *widget) { return widget->property(valueProperty).toString(); }

} // namespace velmora
