#pragma once

#include "platform/AppCatalog.h"
#include "platform/AppIcons.h"

#include <QHash>
#include <QMutex>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

namespace velmora {

// What we take from one application desktop entry.
struct DesktopEntryInfo {
    QString id;          // desktop-file ID ("org.gnome.Terminal", "kde-foo")
    QString name;        // Name in the user's language, else Name
    bool noDisplay = false;
    // Shown in the desktop's menus here: not NoDisplay, and OnlyShowIn and
    // NotShowIn allow the current desktop (GIO's should-show).
    bool shownInMenus = true;
    // Its Exec program is on our path (or it names none): the desktop offers
    // only such apps as installed.
    bool programFound = true;
    QString startupWMClass; // as written; empty when the entry gives none
    // Lower-case names a process of this app is likely to carry: the Exec
    // program's file name, TryExec's, StartupWMClass and the ID itself.
    QStringList processKeys;
    AppIconSource icon;     // empty when the entry names none
};

// Reads the desktop entry at `path` through GIO. Gives nothing for a file that
// is not an application entry, that is marked Hidden (a deleted entry) or whose
// TryExec program is missing. `locale` picks the localised Name ("de_DE" tries
// Name[de_DE], then Name[de]); empty: the untranslated Name.
std::optional<DesktopEntryInfo> readDesktopEntry(const QString &path, const QString &id,
                                                 const QString &locale);

// The Flatpak app ID recorded inside the sandbox of the process whose /proc
// folder is `procDir`; empty when it runs outside Flatpak or cannot be read.
QString flatpakAppIdOfProcess(const QString &procDir);

// Installed applications from the desktop entries of the XDG data folders
// (read through GIO), running ones from a scan of /proc matched to those
// entries. The running table is rebuilt at most once per `cacheSeconds`. The
// installed table is indexed once and rebuilt when GIO reports a change of
// the desktop's application folders; over folders of the caller's own
// choosing, which GIO does not watch, it is rebuilt once per `cacheSeconds`.
// Icons are the entries' own (GIO's reading of their Icon key): a theme name,
// with the file it has in the fallback theme, or an image file.
class DesktopEntryAppCatalog final : public AppCatalog, public AppIconResolver {
public:
    struct Options {
        // "applications" folders, highest precedence first.
        QStringList applicationDirs;
        QString procRoot = QStringLiteral("/proc");
        QString locale;            // empty: the system locale
        double cacheSeconds = 1.5;
        // Rebuild the installed table only when GIO reports a change. Only
        // for the desktop's own folders (applicationDirsFromEnvironment).
        bool watchDesktopFolders = false;
        // "icons" and "pixmaps" folders where the image file of an icon that
        // an entry names by theme name is looked for (see iconFileFor).
        QStringList iconFolders;
    };

    // The folders of applicationDirsFromEnvironment(), the real /proc.
    DesktopEntryAppCatalog();
    explicit DesktopEntryAppCatalog(Options options);
    ~DesktopEntryAppCatalog() override;

    // $XDG_DATA_HOME/applications, then each $XDG_DATA_DIRS/applications
    // (default /usr/local/share:/usr/share), then the Flatpak export folders
    // (user's, then system's) when the environment does not list them.
    static QStringList applicationDirsFromEnvironment();
    // The same data folders' "icons", then their "pixmaps".
    static QStringList iconFoldersFromEnvironment();

    bool isInstalled(const QString &desktopFileId) const override;
    QList<RunningApp> runningApps() const override;
    // The entries GIO would show in menus here whose program is there, by
    // name (in the user's language's order), their icons as iconForDesktopFileId
    // gives them.
    QList<InstalledApp> installedApps() const override;

    std::optional<AppIconSource> iconForDesktopFileId(const QString &desktopFileId) const override;
    std::optional<AppIconSource> iconForAppName(const QString &appName) const override;

    // Changes whenever the installed entries are read again (GIO reported a
    // change, or the cache period of other folders ran out): an answer worked
    // out from the entries holds while this stays the same.
    quint64 generation() const;

    // The installed entry with this ID, if any.
    std::optional<DesktopEntryInfo> entry(const QString &desktopFileId) const;

    // The installed entry that claims windows of this WM_CLASS: first one whose
    // StartupWMClass is the class (then the instance), else one whose ID is
    // the class (then the instance), all without regard to case. Entries the
    // user sees win over hidden ones. Empty when none does.
    QString desktopFileIdForWindowClass(const QString &instance, const QString &windowClass) const;

    // The desktop-file ID that `path` has under one of the application folders
    // ("<dir>/kde/foo.desktop" → "kde-foo"), else the file's own base name.
    QString desktopFileIdForPath(const QString &path) const;

private:
    struct Entries {
        QHash<QString, DesktopEntryInfo> byId;
        QHash<QString, QString> idByProcessKey;   // lower-case key → ID
    };
    using Instant = std::chrono::steady_clock::time_point;

    // `icon` with the image file of its first theme name found in the
    // fallback theme ("hicolor") or a "pixmaps" folder of iconFolders, for
    // when the icon theme in force does not have the name.
    AppIconSource withIconFile(AppIconSource icon) const;

    bool isFresh(Instant stamp) const;
    const Entries &entriesLocked() const;
    Entries scanEntries() const;
    QList<RunningApp> scanProcesses(const Entries &entries) const;

    class ChangeMonitor;

    Options m_options;
    std::unique_ptr<ChangeMonitor> m_monitor;
    mutable QMutex m_mutex;
    mutable std::optional<Entries> m_entries;
    mutable Instant m_entriesStamp{};
    mutable quint64 m_entriesGeneration = 0; // the monitor's, when read last
    mutable quint64 m_scans = 0;
    mutable std::optional<QList<RunningApp>> m_running;
    mutable Instant m_runningStamp{};
};

} // namespace velmora
