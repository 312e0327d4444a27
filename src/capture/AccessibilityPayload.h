#pragma once

#include "platform/AccessibilityBackend.h"

#include <QString>

namespace velmora {

// A tape title is cut to this many user-perceived characters.
inline constexpr int tapeTitleLimit = 80;

// What the tape keeps of one element.
struct AXPayload {
    QString role;
    QString title; // short title; "" for a secure element, which is never asked for one
    QString subrole;

    friend bool operator==(const AXPayload &, const AXPayload &) = default;
};

// The attribute's text, or "" when it cannot be read.
QString copyStringAttribute(const AccessibilityElement &element, AccessibilityAttribute attribute);

// `text` cut to its first `limit` user-perceived characters.
QString truncatedToCharacters(const QString &text, int limit);

// A password field: the role or subrole says so outright, or either mentions
// "secure" in any case.
bool isSecureElement(const QString &role, const QString &subrole);

// The element a notification is about: a chosen menu item is itself; for the
// rest, the element with the focus inside it when there is one.
AccessibilityElementRef resolveElement(const AccessibilityElementRef &element,
                                       AccessibilityNotification notification);

// Role and subrole, then, only for an element that is not secure, the first
// of title, description and placeholder that says something, at most
// tapeTitleLimit characters long. A secure element's other attributes are
// never read.
AXPayload readPayload(const AccessibilityElement &element);

} // namespace velmora
