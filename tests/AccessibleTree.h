#pragma once

#include <QAccessible>
#include <QCoreApplication>
#include <QWidget>

namespace velmora::testing {

// Whether a screen reader walking the application from its root meets
// `window` among the application's windows (Qt leaves popups out).
inline bool isAccessibleWindowOfApplication(const QWidget *window) {
    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(QCoreApplication::instance());
    if (!application)
        return false;
    for (int i = 0; i < application->childCount(); ++i)
        if (QAccessibleInterface *child = application->child(i); child && child->object() == window)
            return true;
    return false;
}

} // namespace velmora::testing
