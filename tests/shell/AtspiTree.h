#pragma once

// Reading a running program's accessible tree over AT-SPI, as a screen
// reader does, for the smoke tests.
#include <QString>
#include <QStringList>
#include <algorithm>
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
// caller unrefs), or none; with `pid`, only that process's, never one of the
// same name a test before has ended. The list and the names are asked of the
// bus each time rather than read from what this process saw earlier.
inline AtspiAccessible *findAtspiApplication(const QString &name, qint64 pid = 0) {
    AtspiAccessible *desktop = atspi_get_desktop(0);
    atspi_accessible_clear_cache(desktop);
    AtspiAccessible *found = nullptr;
    const int count = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < count && !found; ++i) {
        AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app)
            continue;
        if (atspiText(atspi_accessible_get_name(app, nullptr)).compare(name, Qt::CaseInsensitive) == 0
            && (pid == 0 || qint64(atspi_accessible_get_process_id(app, nullptr)) == pid))
            found = app;
        else
            g_object_unref(app);
    }
    g_object_unref(desktop);
    return found;
}

// Visits the showing elements under `node` (with `all`, also those scrolled
// or covered out of sight, but not hidden ones); `visit` answers true to stop.
inline bool walkShowing(AtspiAccessible *node, const std::function<bool(AtspiAccessible *, const AtspiNode &)> &visit,
                        bool all = false, int depth = 0) {
    if (depth > 30)
        return false;
    AtspiStateSet *states = atspi_accessible_get_state_set(node);
    const bool showing = atspi_state_set_contains(states, all ? ATSPI_STATE_VISIBLE : ATSPI_STATE_SHOWING);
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
        const bool stop = walkShowing(child, visit, all, depth + 1);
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

// Reads `app`'s showing names into `names`; whether they hold all of `wanted`.
inline bool showsAllNames(AtspiAccessible *app, const QStringList &wanted, QStringList &names) {
    names = showingNames(app);
    return std::all_of(wanted.cbegin(), wanted.cend(), [&](const QString &w) { return names.contains(w); });
}

// The first showing element with this role and name (a new reference the
// caller unrefs), or none; with `enabledOnly`, only an enabled one.
inline AtspiAccessible *findAtspiNode(AtspiAccessible *app, const QString &role, const QString &name,
                                      bool enabledOnly = false) {
    AtspiAccessible *found = nullptr;
    walkShowing(app, [&](AtspiAccessible *node, const AtspiNode &n) {
        if (n.role != role || n.name != name || (enabledOnly && !n.enabled))
            return false;
        found = static_cast<AtspiAccessible *>(g_object_ref(node));
        return true;
    });
    return found;
}

// Does the element's first action whose name is one of `names`, as a screen
// reader does (Qt names a button's "Press", a radio button's "Toggle");
// false when it has none.
inline bool doAtspiAction(AtspiAccessible *node,
                          const QStringList &names = {QStringLiteral("Press"), QStringLiteral("Toggle")}) {
    AtspiAction *action = atspi_accessible_get_action_iface(node);
    if (!action)
        return false;
    bool done = false;
    const int count = atspi_action_get_n_actions(action, nullptr);
    for (int i = 0; i < count && !done; ++i)
        if (names.contains(atspiText(atspi_action_get_action_name(action, i, nullptr)), Qt::CaseInsensitive))
            done = atspi_action_do_action(action, i, nullptr);
    g_object_unref(action);
    return done;
}

// Presses the showing element with this role and name (an enabled one).
inline bool pressAtspiNode(AtspiAccessible *app, const QString &role, const QString &name) {
    AtspiAccessible *node = findAtspiNode(app, role, name, true);
    if (!node)
        return false;
    const bool done = doAtspiAction(node);
    g_object_unref(node);
    return done;
}

// The names of the elements that label this one (a list picker's title).
inline QStringList atspiLabelledBy(AtspiAccessible *node) {
    QStringList out;
    GArray *relations = atspi_accessible_get_relation_set(node, nullptr);
    if (!relations)
        return out;
    for (guint i = 0; i < relations->len; ++i) {
        AtspiRelation *relation = g_array_index(relations, AtspiRelation *, i);
        if (atspi_relation_get_relation_type(relation) == ATSPI_RELATION_LABELLED_BY)
            for (gint t = 0; t < atspi_relation_get_n_targets(relation); ++t) {
                AtspiAccessible *target = atspi_relation_get_target(relation, t);
                out << atspiText(atspi_accessible_get_name(target, nullptr));
                g_object_unref(target);
            }
        g_object_unref(relation);
    }
    g_array_free(relations, TRUE);
    return out;
}

// What a screen reader reads as the element's value text: the Value
// interface's text, or the "valuetext" attribute of an element without one.
inline QString atspiValueText(AtspiAccessible *node) {
    if (AtspiValue *value = atspi_accessible_get_value_iface(node)) {
        QString out = atspiText(atspi_value_get_text(value, nullptr));
        g_object_unref(value);
        return out;
    }
    GHashTable *attributes = atspi_accessible_get_attributes(node, nullptr);
    if (!attributes)
        return {};
    const auto *text = static_cast<const gchar *>(g_hash_table_lookup(attributes, "valuetext"));
    QString out = QString::fromUtf8(text ? text : "");
    g_hash_table_unref(attributes);
    return out;
}

inline bool atspiHasState(AtspiAccessible *node, AtspiStateType state) {
    AtspiStateSet *states = atspi_accessible_get_state_set(node);
    const bool has = atspi_state_set_contains(states, state);
    g_object_unref(states);
    return has;
}

// "role: name" of the showing element that has the keyboard, with the text
// it holds when it is a text field.
struct Focused {
    QString element, text;
};
inline Focused focusedElement(AtspiAccessible *app) {
    Focused out;
    walkShowing(app, [&](AtspiAccessible *node, const AtspiNode &n) {
        AtspiStateSet *states = atspi_accessible_get_state_set(node);
        const bool focused = atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
        g_object_unref(states);
        if (!focused)
            return false;
        out.element = n.role + QStringLiteral(": ") + n.name;
        if (AtspiText *text = atspi_accessible_get_text_iface(node)) {
            out.text = atspiText(atspi_text_get_text(text, 0, -1, nullptr));
            g_object_unref(text);
        }
        return true;
    });
    return out;
}

} // namespace velmora::testing
