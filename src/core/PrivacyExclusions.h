#pragma once

#include "core/PrivacyExclusion.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QUuid>
#include <functional>

namespace velmora {

class AppCatalog;

// --- Rules of one exclusion ---

// Does `exclusion` cover the app with this name and desktop-file ID? Texts
// are compared lower-cased. Needles, when there are any, decide alone: a
// bundle needle contained in the ID, or a name needle equal to or contained
// in the name. Else a non-empty bundleID must equal the ID; else a non-empty
// appName must equal the name; else nothing is covered.
bool matches(const PrivacyExclusion &exclusion, const QString &appName, const QString &bundleID);

// "Every window" for an exclusion of the whole app (a title that is empty
// once trimmed), else the stored title as it stands.
QString windowScopeLabel(const PrivacyExclusion &exclusion);

// Does `exclusion` cover this window of this app? A whole-app exclusion
// covers every window; otherwise the window's title must contain the
// exclusion's title, both trimmed, ignoring case.
bool coversWindow(const PrivacyExclusion &exclusion, const QString &appName,
                  const QString &bundleID, const QString &windowTitle);

// Does the exclusion concern this application, an installed app or a running
// one? Asked afresh at every call.
bool isAvailable(const PrivacyExclusion &exclusion, const AppCatalog &apps);

// The entries of `list` that the settings show: the available ones, in order.
// Only a view: the list in force keeps every entry.
QList<PrivacyExclusion> availableExclusions(const QList<PrivacyExclusion> &list,
                                            const AppCatalog &apps);

// The exclusions in force while the user has not stored a list of their own:
// this application, 1Password, Keychain Access (and the desktop's own key
// manager), Passwords and Wallet. Their ids are fixed.
const QList<PrivacyExclusion> &builtInExclusions();

// --- Editing a list ---

// Appends `exclusion` unless an entry already covers its app with the same
// window title (trimmed, ignoring case). True when the list changed.
bool addExclusion(QList<PrivacyExclusion> &list, const PrivacyExclusion &exclusion);
// Removes every entry with this id; gives how many went.
qsizetype removeExclusion(QList<PrivacyExclusion> &list, const QUuid &id);

// --- The list in force ---

// What reading "privacy.json" found.
struct StoredExclusions {
    enum class State { missing, corrupt, loaded };
    State state = State::missing;
    QList<PrivacyExclusion> list; // meaningful when loaded
};
using ExclusionLoader = std::function<StoredExclusions()>;
using ExclusionWriter = std::function<void(const QList<PrivacyExclusion> &)>;

// The list of exclusions in force, shared by the capture tick, the tape and
// the settings, guarded by its own lock. The stored list is read once, on
// first use; a missing or undecodable file gives the built-in list, never an
// empty one. Every entry stays in force whether or not its app is found on
// this machine, so nothing the user set up is dropped or lost on the next
// save. Thread-safe.
class ExclusionRegistry {
public:
    ExclusionRegistry() = default;
    ExclusionRegistry(ExclusionLoader loader, ExclusionWriter writer);
    ExclusionRegistry(const ExclusionRegistry &) = delete;
    ExclusionRegistry &operator=(const ExclusionRegistry &) = delete;

    // Sets where the list is read from and written to. The list is read
    // again on its next use. Without a loader the built-in list applies.
    void configure(ExclusionLoader loader, ExclusionWriter writer);

    // The whole list in force, in order.
    QList<PrivacyExclusion> effectiveExclusions();
    // Is this window of this app cut out of stills and tape?
    bool isExcluded(const QString &appName, const QString &bundleID, const QString &windowTitle);
    // Makes `list` the list in force, then writes it (outside the lock).
    void saveExclusions(const QList<PrivacyExclusion> &list);

private:
    QMutex m_lock;
    ExclusionLoader m_loader;
    ExclusionWriter m_writer;
    QList<PrivacyExclusion> m_list;
    bool m_loaded = false;
};

// The process's registry. AppModel configures it before first use.
ExclusionRegistry &exclusionRegistry();

// Shorthands for the process's registry.
QList<PrivacyExclusion> effectiveExclusions();
bool isExcluded(const QString &appName, const QString &bundleID, const QString &windowTitle);
void saveExclusions(const QList<PrivacyExclusion> &list);

} // namespace velmora
