#include "platform/AccessibleElement.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QVariant>
#include <QWidget>

namespace velmora {

namespace {

const char *const singleRoleProperty = "velmoraSingleElementRole";
const char *const decorativeProperty = "velmoraDecorativeElement";
const char *const valueProperty = "velmoraAccessibleValueText";
const char *const linkProperty = "velmoraLinkElement";
const char *const selectedProperty = "velmoraAccessibleSelected";
const char *const namedByLabelProperty = "velmoraNamedByLabel";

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

QAccessibleInterface *elementFactory(const QString &, QObject *object) {
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (auto *box = qobject_cast<QComboBox *>(widget); box && box->property(namedByLabelProperty).toBool())
        return new LabelledComboBox(box);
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

void nameComboBoxByLabel(QComboBox *box) {
    installElementFactory();
    box->setProperty(namedByLabelProperty, true);
    // Its list of choices, where a screen reader goes when it opens, says
    // whose choices they are.
    if (box->view())
        box->view()->setAccessibleName(box->accessibleName());
    // An interface made before the mark would be kept as it is.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(box);
    if (made && !dynamic_cast<LabelledComboBox *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace velmora
