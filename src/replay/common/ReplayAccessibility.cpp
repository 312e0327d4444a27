#include "replay/common/ReplayAccessibility.h"

#include "replay/timeline/DayActiveTimeline.h"
#include "replay/slotlist/RecapSlotRow.h"

#include <QAccessibleWidget>
#include <QWidget>
#include <algorithm>

namespace velmora {

namespace {

const char *const orderByPlaceProperty = "velmoraChildrenByPlace";
const QString selectSlotAction = QStringLiteral("Select slot");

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
class SlotHeaderElement final : public SingleAccessibleElement {
public:
    explicit SlotHeaderElement(RecapSlotHeader *header) : SingleAccessibleElement(header, QAccessible::Heading) {}
    RecapSlotHeader *header() const { return static_cast<RecapSlotHeader *>(widget()); }
    QAccessible::State state() const override {
        QAccessible::State s = SingleAccessibleElement::state();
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

// The timeline strip: one adjustable element. Increment and decrement move
// one slot; the spoken value is the strip's description of the slot in view.
class TimelineElement final : public SingleAccessibleElement, public QAccessibleValueInterface {
public:
    explicit TimelineElement(TimelineStrip *strip) : SingleAccessibleElement(strip, QAccessible::Slider) {}
    TimelineStrip *strip() const { return static_cast<TimelineStrip *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return SingleAccessibleElement::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return strip()->activeDescription();
        return SingleAccessibleElement::text(t);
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

void orderAccessibleChildrenByPlace(QWidget *container) {
    installReplayAccessibility();
    container->setProperty(orderByPlaceProperty, true);
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(container);
    if (made && !dynamic_cast<PlacedChildrenElement *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace velmora
