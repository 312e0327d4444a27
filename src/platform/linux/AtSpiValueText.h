#pragma once

#include <QAccessible>
#include <QDBusVirtualObject>
#include <QPointer>

namespace velmora {

// Qt's AT-SPI bridge (as of Qt 6.4) gives screen readers an element's number
// but not its value text: the Value interface's "Text" property is not
// answered and the "valuetext" object attribute is never set, so the day
// timeline reads "3" where it should read "09:00 to 09:30, Coding, slot 3 of
// 12", and the texts other controls carry as their value ("Open", "Mostly
// Coding, 62%") are not read at all. This object stands in front of the
// bridge's own on the accessibility bus: it answers those two reads from
// QAccessible::Value and hands every other message to the bridge unchanged.
class AtSpiValueText final : public QDBusVirtualObject, public QAccessible::ActivationObserver {
    Q_OBJECT
public:
    // Puts itself in front of the bridge each time accessibility turns on
    // (the bridge registers its object then). Call once, after the
    // application object is made.
    static void install();

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
    void accessibilityActiveChanged(bool active) override;

private:
    AtSpiValueText() = default;
    void stepInFront();
    bool answer(const QDBusMessage &message, const QDBusConnection &connection) const;

    QPointer<QDBusVirtualObject> m_bridge;
};

} // namespace velmora
