#pragma once

#include "platform/Workspace.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// What an observed application reports.
enum class AccessibilityNotification {
    focusedElementChanged, // "AXFocusedUIElementChanged"
    applicationActivated,  // "AXApplicationActivated"
    menuItemSelected,      // "AXMenuItemSelected"
};

// The attributes that may be read of an element. There is deliberately no
// way to read a value, a text or a selection: the tape never sees contents.
enum class AccessibilityAttribute {
    role,        // "AXRole"
    subrole,     // "AXSubrole"
    title,       // "AXTitle"
    description, // "AXDescription"
    placeholder, // "AXPlaceholderValue"
};

inline QString attributeName(AccessibilityAttribute attribute) {
    switch (attribute) {
    case AccessibilityAttribute::role: return QStringLiteral("AXRole");
    case AccessibilityAttribute::subrole: return QStringLiteral("AXSubrole");
    case AccessibilityAttribute::title: return QStringLiteral("AXTitle");
    case AccessibilityAttribute::description: return QStringLiteral("AXDescription");
    case AccessibilityAttribute::placeholder: return QStringLiteral("AXPlaceholderValue");
    }
    return {};
}

// One element of another application's accessibility tree. Every read is a
// synchronous call into that application, made on the main thread.
class AccessibilityElement {
public:
    virtual ~AccessibilityElement() = default;
    // The attribute as text; nullopt when it cannot be read or is not text.
    virtual std::optional<QString> stringAttribute(AccessibilityAttribute attribute) const = 0;
    // The element holding the keyboard focus inside this one ("AXFocusedUIElement");
    // only applications and windows have one. nullptr when there is none or
    // it cannot be read.
    virtual std::shared_ptr<AccessibilityElement> focusedElement() const = 0;
};
using AccessibilityElementRef = std::shared_ptr<AccessibilityElement>;

// Notifications of one application. Destroying it removes every
// notification it added; nothing is delivered afterwards.
class AccessibilityObserver {
public:
    virtual ~AccessibilityObserver() = default;
    // Starts delivering `notification`; false when it cannot be had.
    virtual bool addNotification(AccessibilityNotification notification) = 0;
};

// Gets the notification and the element it concerns; never a null element.
using AccessibilityCallback = std::function<void(AccessibilityNotification, const AccessibilityElementRef &)>;

// The desktop's accessibility layer, as the tape uses it. Main thread only;
// everything it reports arrives on the main thread.
class AccessibilityBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // An observer of process `pid`. Its notifications reach `callback` while
    // `context` lives. nullptr when the application cannot be observed.
    virtual std::unique_ptr<AccessibilityObserver> createObserver(qint64 pid, QObject *context,
                                                                  AccessibilityCallback callback) = 0;
    // The element standing for the application of `pid`; nullptr when it
    // is not known to the accessibility layer.
    virtual AccessibilityElementRef applicationElement(qint64 pid) = 0;
    // While on, typing goes where nobody else may look (a password field has
    // the focus, a password prompt is in front).
    virtual bool isSecureEventInputEnabled() const = 0;

Q_SIGNALS:
    // Another application came to the front.
    void applicationActivated(const velmora::FrontApplication &app);
};

} // namespace velmora
