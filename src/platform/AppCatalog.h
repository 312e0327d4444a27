#pragma once

#include "platform/AppIcons.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// Our own desktop-file ID; the same text that the application gives the
// desktop (QGuiApplication::setDesktopFileName) and that records carry as the
// bundle identifier of our own windows.
inline QString ownDesktopFileId() { return QStringLiteral("org.velmora.Velmora"); }

// An application that is running now: its name as the user sees it and its
// desktop-file ID (empty when no desktop entry could be tied to it).
struct RunningApp {
    QString name;
    QString desktopFileId;

    friend bool operator==(const RunningApp &, const RunningApp &) = default;
};

// An installed application as the desktop's app lists show it.
struct InstalledApp {
    QString name;          // the entry's Name in the user's language
    QString desktopFileId;
    AppIconSource icon;    // empty when the entry names none

    friend bool operator==(const InstalledApp &, const InstalledApp &) = default;
};

// What the desktop knows about applications: the installed ones, by
// desktop-file ID, and the ones running now. Both answers may be a little
// stale (a second or two); callers treat them as hints, never as a security
// boundary. Safe to call from any thread.
class AppCatalog {
public:
    virtual ~AppCatalog() = default;
    // True when a desktop entry with this ID is installed (and not hidden).
    virtual bool isInstalled(const QString &desktopFileId) const = 0;
    // The user's running applications; an app with no known desktop entry
    // has an empty desktopFileId.
    virtual QList<RunningApp> runningApps() const = 0;
    // The applications the desktop's own app lists offer (entries shown in
    // menus on this desktop whose program is there), by name.
    virtual QList<InstalledApp> installedApps() const = 0;
};

} // namespace velmora
