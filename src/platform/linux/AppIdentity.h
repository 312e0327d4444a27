#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <functional>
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
// apart from a later one with the same pid by its start time), so each app is
// worked out once; any other answer is worked out afresh each time, since the
// window may not have been named yet. Thread-safe.
class AppIdentityResolver {
public:
    explicit AppIdentityResolver(const DesktopEntryAppCatalog &catalog,
                                 QString procRoot = QStringLiteral("/proc"),
                                 qint64 ownPid = QCoreApplication::applicationPid());

    // The app owning a window; `readHints` runs only when nothing is kept for
    // the process.
    AppIdentity identifyWindow(std::optional<qint64> pid,
                               const std::function<WindowAppHints()> &readHints) const;
    // The app of a process seen without a window.
    AppIdentity identifyProcess(qint64 pid) const;

    // The same rules, worked out afresh.
    AppIdentity resolve(std::optional<qint64> pid, const WindowAppHints &hints) const;

    // The desktop-file ID of the Flatpak or Snap sandbox the process runs in.
    QString sandboxAppId(qint64 pid) const;

private:
    struct Kept {
        quint64 startTime = 0;
        bool fromWindow = false;
        AppIdentity identity;
    };
    QString procDir(qint64 pid) const;
    quint64 startTime(qint64 pid) const;
    void pruneLocked() const;

    const DesktopEntryAppCatalog &m_catalog;
    QString m_procRoot;
    qint64 m_ownPid;
    mutable QMutex m_mutex;
    mutable QHash<qint64, Kept> m_byPid;
};

} // namespace velmora
