#include "replay/common/ReplayAccessibility.h"

#include "replay/timeline/DayActiveTimeline.h"
#include "replay/slotlist/RecapSlotRow.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace velmora {

namespace {

const char *const singleRoleProperty = "velmoraSingleElementRole";
const char *const decorativeProperty = "velmoraDecorativeElement";
const char *const orderByPlaceProperty = "velmoraChildrenByPlace";
const char *const valueProperty = "velmoraReplayValue";
const QString selectSlotAction = QStringLiteral("Select slot");

// One element standing for a widget and everything in it.
class SingleElement : public QAccessibleWidget {
public:
    SingleElement(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return widget()->property(valueProperty).toString();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (widget()->property(decorativeProperty).toBool())
            s.invisible = true;
        return s;
    }
};

// A container whose children are read in the order they are placed.
class PlacedChildrenElement final : public QAccessibleWidget {
public:
    explicit PlacedChildrenElement(QWidget *widget) : QAccessibleWidget(widget) {}
    int childCount() const override { return int(ordered().size()); }
    QAccessibleInterface *child(int index) const override {
        const QList<QWidget *> children = ordered();
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children[index]);
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        if (!child)
            return -1;
        return int(ordered().indexOf(qobject_cast<QWidget *>(child->object())));
    }

private:
    QList<QWidget *> ordered() const {
        QList<QWidget *> children;
        for (QObject *object : widget()->children())
            if (auto *w = qobject_cast<QWidget *>(object); w && !w->isWindow())
                children.append(w);
        std::stable_sort(children.begin(), children.end(), [](const QWidget *a, const QWidget *b) {
            if (a->isVisible() != b->isVisible())
                return a->isVisible();
            if (a->y() != b->y())
                return a->y() < b->y();
            return a->x() < b->x();
        });
        return children;
    }
};

// The header of a slot row: a heading, selected for the current slot, with
// the "Select slot" action.
class SlotHeaderElement final : public SingleElement {
public:
    explicit SlotHeaderElement(RecapSlotHeader *header) : SingleElement(header, QAccessible::Heading) {}
    RecapSlotHeader *header() const { return static_cast<RecapSlotHeader *>(widget()); }
    QAccessible::State state() const override {
        QAccessible::State s = SingleElement::state();
        s.selectable = true;
        s.selected = header()->isSelected();
        return s;
    }
    QStringList actionNames() const override { return {selectSlotAction}; }
    void doAction(const QString &name) override {
        if (name == selectSlotAction)
            Q_EMIT header()->selectRequested();
    }
};

// The breakdown chip: a button whose value is the day's leading kind.
class ValuedButton final : public QAccessibleWidget {
public:
    explicit ValuedButton(QAbstractButton *button) : QAccessibleWidget(button, QAccessible::Button) {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return widget()->property(valueProperty).toString();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override {
        if (name == pressAction())
            static_cast<QAbstractButton *>(widget())->click();
    }
};

// The timeline strip: one adjustable element. Increment and decrement move
// one slot; the spoken value is the strip's description of the slot in view.
class TimelineElement final : public SingleElement, public QAccessibleValueInterface {
public:
    explicit TimelineElement(TimelineStrip *strip) : SingleElement(strip, QAccessible::Slider) {}
    TimelineStrip *strip() const { return static_cast<TimelineStrip *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return SingleElement::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return strip()->activeDescription();
        return SingleElement::text(t);
    }

    // The slot in view counted from 1 (0 when none); setting another value
    // moves one slot towards it.
    QVariant currentValue() const override { return strip()->activePosition(); }
    void setCurrentValue(const QVariant &value) override {
        const int target = value.toInt();
        const int current = strip()->activePosition();
        if (target > current)
            strip()->adjust(+1);
        else if (target < current)
            strip()->adjust(-1);
    }
    QVariant maximumValue() const override { return int(strip()->model().actives.size()); }
    QVariant minimumValue() const override { return strip()->model().actives.isEmpty() ? 0 : 1; }
    QVariant minimumStepSize() const override { return 1; }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    QString localizedActionDescription(const QString &name) const override {
        if (name == increaseAction())
            return QStringLiteral("Move to a later slot");
        if (name == decreaseAction())
            return QStringLiteral("Move to an earlier slot");
        return {};
    }
    void doAction(const QString &name) override {
        if (name == increaseAction())
            strip()->adjust(+1);
        else if (name == decreaseAction())
            strip()->adjust(-1);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

QAccessibleInterface *replayFactory(const QString &, QObject *object) {
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (auto *strip = qobject_cast<TimelineStrip *>(widget))
        return new TimelineElement(strip);
    if (auto *header = qobject_cast<RecapSlotHeader *>(widget))
        return new SlotHeaderElement(header);
    if (auto *button = qobject_cast<QAbstractButton *>(widget); button && button->property(valueProperty).isValid())
        return new ValuedButton(button);
    const QVariant role = widget->property(singleRoleProperty);
    if (role.isValid())
        return new SingleElement(widget, QAccessible::Role(role.toInt()));
    if (widget->property(orderByPlaceProperty).toBool())
        return new PlacedChildrenElement(widget);
    return nullptr;
}

} // namespace

void installReplayAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(replayFactory);
        return true;
    }();
    (void)installed;
}

void markSingleAccessibleElement(QWidget *widget, QAccessible::Role role) {
    installReplayAccessibility();
    widget->setProperty(singleRoleProperty, int(role));
    // While a screen reader listens, a widget's interface is made as soon as
    // it announces itself (a label does as its text is set): one made before
    // this mark would be kept as it is. Drop it, so the marked one is made.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
    if (made && !dynamic_cast<SingleElement *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void markDecorativeAccessibleElement(QWidget *widget) {
    widget->setProperty(decorativeProperty, true);
    markSingleAccessibleElement(widget, QAccessible::Graphic);
}

void orderAccessibleChildrenByPlace(QWidget *container) {
    installReplayAccessibility();
    container->setProperty(orderByPlaceProperty, true);
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(container);
    if (made && !dynamic_cast<PlacedChildrenElement *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void setAccessibleValueText(QWidget *widget, const QString &value) {
    installReplayAccessibility();
    const bool changed = !widget->property(valueProperty).isValid() || accessibleValueText(widget) != value;
    widget->setProperty(valueProperty, value);
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(widget, value);
        QAccessible::updateAccessibility(&event);
    }
}

QString accessibleValueText(const QWidget *widget) { return widget->property(valueProperty).toString(); }

} // namespace velmora
