#pragma once

// Reading a running program's accessible tree over AT-SPI, as a screen
// reader does, for the smoke tests.
#include <QString>
#include <QStringList>
#include <functional>

extern "C" {
#include <atspi/atspi.h>
}

namespace velmora::testing {

// What a walk tells of one element.
struct AtspiNode {
    QString role, name;
    bool enabled = true;
};

// Takes a string AT-SPI handed over and frees it.
inline QString atspiText(gchar *raw) {
    QString out = QString::fromUtf8(raw ? raw : "");
    g_free(raw);
    return out;
}

// The application of this name on the accessibility bus (a reference the
// caller unrefs), or none.
inline AtspiAccessible *findAtspiApplication(const QString &name) {
    AtspiAccessible *desktop = atspi_get_desktop(0);
    AtspiAccessible *found = nullptr;
    const int count = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < count && !found; ++i) {
        AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app)
            continue;
        if (atspiText(atspi_accessible_get_name(app, nullptr)).compare(name, Qt::CaseInsensitive) == 0)
            found = app;
        else
            g_object_unref(app);
    }
    g_object_unref(desktop);
    return found;
}

// Visits the showing elements under `node`; `visit` answers true to stop.
inline bool walkShowing(AtspiAccessible *node, const std::function<bool(AtspiAccessible *, const AtspiNode &)> &visit,
                        int depth = 0) {
    if (depth > 30)
        return false;
    AtspiStateSet *states = atspi_accessible_get_state_set(node);
    const bool showing = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    const AtspiNode info{atspiText(atspi_accessible_get_role_name(node, nullptr)),
                         atspiText(atspi_accessible_get_name(node, nullptr)),
                         bool(atspi_state_set_contains(states, ATSPI_STATE_ENABLED))};
    g_object_unref(states);
    if (depth > 0 && !showing)
        return false;
    if (visit(node, info))
        return true;
    const int count = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < count; ++i) {
        AtspiAccessible *child = atspi_accessible_get_child_at_index(node, i, nullptr);
        if (!child)
            continue;
        const bool stop = walkShowing(child, visit, depth + 1);
        g_object_unref(child);
        if (stop)
            return true;
    }
    return false;
}

// "role: name" of every showing element with a name.
inline QStringList showingNames(AtspiAccessible *app) {
    QStringList names;
    walkShowing(app, [&](AtspiAccessible *, const AtspiNode &n) {
        if (!n.name.isEmpty())
            names << n.role + QStringLiteral(": ") + n.name;
        return false;
    });
    return names;
}

} // namespace velmora::testing
