#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class DesktopEntryAppCatalog;

// What a window says about the application that made it. Any X client can
// write these, so they are hints, checked before use.
struct WindowAppHints {
    QString gtkApplicationId; // _GTK_APPLICATION_ID
    QString kdeDesktopFile;   // _KDE_NET_WM_DESKTOP_FILE: an ID or a path
    QString wmInstance;       // WM_CLASS, first string
    QString wmClass;          // WM_CLASS, second string

    friend bool operator==(const WindowAppHints &, const WindowAppHints &) = default;
    friend size_t qHash(const WindowAppHints &h, size_t seed = 0) {
        return qHashMulti(seed, h.gtkApplicationId, h.kdeDesktopFile, h.wmInstance, h.wmClass);
    }
};

// Who an application is, as every part of the app names it.
struct AppIdentity {
    QString bundleID; // desktop-file ID; empty when none could be tied to it
    QString name;     // as the user knows it; never empty ("Unknown" at worst)

    friend bool operator==(const AppIdentity &, const AppIdentity &) = default;
};

// Ties windows and processes to their application, in this order: the
// toolkit's application ID, the desktop file the window names, the Flatpak or
// Snap sandbox of the owning process, then an installed desktop entry whose
// StartupWMClass or ID matches WM_CLASS. The name is the entry's Name, else the
// WM_CLASS class, else the process name, else "Unknown". Our own process is
// always our own desktop-file ID, installed or not.
//
// An answer that ties a window to a desktop entry is kept per process (told
// apart from a later one with the same pid by its folder under /proc, held
// open), so each app is worked out once. Any other answer is kept for the process by what its
// window said, until the installed desktop entries change: a window named
// later says more and is worked out again, an entry installed later is
// found, and the windows of an app without an entry cost no search each
// time they are looked at. Thread-safe.
class AppIdentityResolver {
public:
    explicit AppIdentityResolver(const DesktopEntryAppCatalog &catalog,
                                 QString procRoot = QStringLiteral("/proc"),
                                 qint64 ownPid = QCoreApplication::applicationPid());

    // The app owning a window; `readHints` runs only when nothing is kept for
    // the process.
    AppIdentity identifyWindow(std::optional<qint64> pid,
                               const std::function<WindowAppHints()> &readHints) const;
    // What identifyWindow answers for any window of the process without
    // reading it, when that is known; nullopt when its window must be read.
    std::optional<AppIdentity> knownWindowApp(qint64 pid) const;
    // The app of a process seen without a window.
    AppIdentity identifyProcess(qint64 pid) const;

    // The same rules, worked out afresh.
    AppIdentity resolve(std::optional<qint64> pid, const WindowAppHints &hints) const;

    // The desktop-file ID of the Flatpak or Snap sandbox the process runs in.
    QString sandboxAppId(qint64 pid) const;

private:
    // One process as it was when an answer was kept for its pid.
    class Process {
    public:
        Process(const AppIdentityResolver &resolver, qint64 pid);
        ~Process();
        Process(const Process &) = delete;
        Process &operator=(const Process &) = delete;
        // Still the process it was, not one that took the pid after it.
        bool isCurrent(const AppIdentityResolver &resolver, qint64 pid) const;

    private:
        int m_folder = -1;        // its folder under /proc, open
        quint64 m_startTime = 0;  // used only when the folder could not be opened
    };
    struct Kept {
        std::shared_ptr<const Process> process;
        // The process's answer: a window's tied to an entry, or (not from a
        // window) one worked out from the process alone.
        std::optional<AppIdentity> identity;
        bool fromWindow = false;
        // Answers tied to no entry, by the window's hints, under the catalog's
        // entries of this generation.
        quint64 catalogGeneration = 0;
        QHash<WindowAppHints, AppIdentity> byHints;
    };
    QString procDir(qint64 pid) const;
    quint64 startTime(qint64 pid) const;
    void pruneLocked() const;
    // The entry kept for `pid` while it is still that process's; nullptr
    // otherwise.
    const Kept *currentLocked(qint64 pid) const;
    // The entry kept for `pid`, made afresh for `process` (seen before the
    // answer to keep was worked out) when it was kept for an earlier process
    // with that pid.
    Kept &keptLocked(qint64 pid, const std::shared_ptr<const Process> &process) const;

    const DesktopEntryAppCatalog &m_catalog;
    QString m_procRoot;
    qint64 m_ownPid;
    mutable QMutex m_mutex;
    mutable QHash<qint64, Kept> m_byPid;
};

} // namespace velmora
