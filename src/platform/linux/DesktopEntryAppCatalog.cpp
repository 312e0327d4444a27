#include "platform/linux/DesktopEntryAppCatalog.h"

#include "platform/linux/GLibHandles.h"

#include <QDir>
#include <QCollator>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora {
namespace {

// Desktop entries are small; anything far larger is not one we want to parse.
constexpr qint64 kMaxEntryBytes = 1 << 20;
// /proc/<pid>/comm keeps at most this many characters of the name.
constexpr int kCommLength = 15;

QString baseName(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// The icon an entry names: theme names (a GThemedIcon lists fallbacks) or a
// file (an Icon= value that is an absolute path).
AppIconSource iconOf(GIcon *icon) {
    AppIconSource source;
    if (!icon)
        return source;
    if (G_IS_THEMED_ICON(icon)) {
        for (const gchar *const *name = g_themed_icon_get_names(G_THEMED_ICON(icon)); name && *name; ++name)
            source.themeNames << QString::fromUtf8(*name);
    } else if (G_IS_FILE_ICON(icon)) {
        if (GFile *file = g_file_icon_get_file(G_FILE_ICON(icon)))
            source.filePath = takeString(g_file_get_path(file));
    }
    return source;
}

// The arguments of an entry's Exec line (as GIO reads the value, unescaped)
// split by the desktop's quoting rules, without the field codes (%f, %U, …).
QStringList execArguments(const QString &exec) {
    gchar **argv = nullptr;
    if (exec.isEmpty() || !g_shell_parse_argv(exec.toUtf8().constData(), nullptr, &argv, nullptr))
        return {};
    QStringList args = takeStrv(argv);
    args.removeIf([](const QString &a) {
        return a.size() == 2 && a.at(0) == QLatin1Char('%');
    });
    return args;
}

bool isInterpreter(const QString &name) {
    static const QRegularExpression versioned(
        QStringLiteral("^(python|perl|ruby|node|lua)[0-9.]*$"));
    static const QSet<QString> plain = {
        QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("dash"),
        QStringLiteral("zsh"), QStringLiteral("nodejs"), QStringLiteral("java"),
        QStringLiteral("mono"), QStringLiteral("gjs"), QStringLiteral("wine")};
    return plain.contains(name) || versioned.match(name).hasMatch();
}

// The lower-case name that best tells which program a command line runs:
// past "env VAR=…", into "flatpak run", and past an interpreter to its script.
// Used alike for an Exec line and a process's command line so both agree.
QString programKey(const QStringList &args) {
    qsizetype i = 0;
    while (i < args.size()) {
        const QString name = baseName(args.at(i)).toLower();
        if (name == QLatin1String("env")) {
            ++i;
            while (i < args.size() && (args.at(i).contains(QLatin1Char('='))
                                       || args.at(i).startsWith(QLatin1Char('-'))))
                ++i;
            continue;
        }
        if (name == QLatin1String("flatpak")) {
            const qsizetype run = args.indexOf(QStringLiteral("run"), i + 1);
            if (run < 0)
                return name;
            for (qsizetype j = run + 1; j < args.size(); ++j) {
                if (args.at(j).startsWith(QLatin1String("--command=")))
                    return baseName(args.at(j).mid(10)).toLower();
            }
            for (qsizetype j = run + 1; j < args.size(); ++j) {
                if (!args.at(j).startsWith(QLatin1Char('-')))
                    return args.at(j).toLower();
            }
            return name;
        }
        if (isInterpreter(name)) {
            qsizetype j = i + 1;
            while (j < args.size() && args.at(j).startsWith(QLatin1Char('-')))
                ++j;
            return j < args.size() ? baseName(args.at(j)).toLower() : name;
        }
        return name;
    }
    return {};
}

QByteArray readSmallFile(const QString &path, qint64 cap) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(cap);
}

// The app ID that Flatpak records inside the sandbox of a process.
QString flatpakAppId(const QString &procDir) {
    const QString info = QString::fromUtf8(
        readSmallFile(procDir + QStringLiteral("/root/.flatpak-info"), 64 * 1024));
    bool inApplication = false;
    for (const QString &raw : info.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inApplication = line == QLatin1String("[Application]");
        else if (inApplication && line.startsWith(QLatin1String("name=")))
            return line.mid(5).trimmed();
    }
    return {};
}

bool ownedByUs(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_uid == ::getuid();
}

} // namespace

QString flatpakAppIdOfProcess(const QString &procDir) { return flatpakAppId(procDir); }

std::optional<DesktopEntryInfo> readDesktopEntry(const QString &path, const QString &id,
                                                 const QString &locale) {
    const QFileInfo file(path);
    if (!file.isFile() || file.size() > kMaxEntryBytes)
        return std::nullopt;
    GKeyFilePtr keyFile(g_key_file_new());
    if (!g_key_file_load_from_file(keyFile.get(), QFile::encodeName(path).constData(),
                                   G_KEY_FILE_KEEP_TRANSLATIONS, nullptr))
        return std::nullopt;
    // GIO turns away what is not an application, an entry whose TryExec
    // program is missing and one whose Exec program is not on our path; a
    // deleted (Hidden) entry it reads but marks. An app run from elsewhere
    // still names its windows after its entry, so the Exec program is looked
    // for here and only decides whether the app counts as installed.
    const QString exec = takeString(g_key_file_get_string(keyFile.get(), G_KEY_FILE_DESKTOP_GROUP,
                                                          G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr));
    g_key_file_remove_key(keyFile.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr);
    GObjectPtr<GDesktopAppInfo> app(g_desktop_app_info_new_from_keyfile(keyFile.get()));
    if (!app || g_desktop_app_info_get_is_hidden(app.get()))
        return std::nullopt;
    const QStringList args = execArguments(exec);

    DesktopEntryInfo info;
    info.id = id;
    const QByteArray localeName = locale.toUtf8();
    info.name = takeString(g_key_file_get_locale_string(keyFile.get(), G_KEY_FILE_DESKTOP_GROUP,
                                                        G_KEY_FILE_DESKTOP_KEY_NAME,
                                                        localeName.isEmpty() ? nullptr : localeName.constData(),
                                                        nullptr));
    if (info.name.isEmpty())
        info.name = id;
    info.noDisplay = g_desktop_app_info_get_nodisplay(app.get());
    info.shownInMenus = g_app_info_should_show(G_APP_INFO(app.get()));
    info.programFound = args.isEmpty()
        || !takeString(g_find_program_in_path(QFile::encodeName(args.first()).constData())).isEmpty();
    info.startupWMClass = QString::fromUtf8(g_desktop_app_info_get_startup_wm_class(app.get()));
    info.icon = iconOf(g_app_info_get_icon(G_APP_INFO(app.get())));

    const auto addKey = [&info](const QString &key) {
        if (!key.isEmpty() && !info.processKeys.contains(key))
            info.processKeys << key;
    };
    addKey(programKey(args));
    addKey(baseName(takeString(g_desktop_app_info_get_string(app.get(), "TryExec"))).toLower());
    addKey(info.startupWMClass.toLower());
    addKey(id.toLower());
    return info;
}

// Counts GIO's reports that the desktop's application folders changed. The
// reports arrive on the thread that made the monitor, through its GLib main
// context (which Qt's event loop runs); the count is read from any thread.
class DesktopEntryAppCatalog::ChangeMonitor {
public:
    ChangeMonitor() : m_monitor(g_app_info_monitor_get()) {
        m_handler = g_signal_connect(m_monitor.get(), "changed", G_CALLBACK(&ChangeMonitor::changed), this);
    }
    ~ChangeMonitor() { g_signal_handler_disconnect(m_monitor.get(), m_handler); }
    quint64 generation() const { return m_generation.load(); }

    // GIO watches a folder only from when it lists it, and stops once it has
    // reported a change there: called before each reading of the entries, so
    // a change from then on is reported again. Looking an ID up lists the
    // folders without reading every entry in them, as a full listing would.
    // GIO's folder state is behind its own lock and its watches run on its
    // worker thread, so any thread may call this.
    static void watchFolders() {
        GObjectPtr<GDesktopAppInfo> own(
            g_desktop_app_info_new((ownDesktopFileId() + QStringLiteral(".desktop")).toUtf8().constData()));
    }

private:
    static void changed(GAppInfoMonitor *, gpointer self) {
        ++static_cast<ChangeMonitor *>(self)->m_generation;
    }
    GObjectPtr<GAppInfoMonitor> m_monitor;
    gulong m_handler = 0;
    std::atomic<quint64> m_generation{0};
};

DesktopEntryAppCatalog::DesktopEntryAppCatalog()
    : DesktopEntryAppCatalog([] {
          Options options;
          options.applicationDirs = applicationDirsFromEnvironment();
          options.iconFolders = iconFoldersFromEnvironment();
          options.watchDesktopFolders = true;
          return options;
      }()) {}

DesktopEntryAppCatalog::DesktopEntryAppCatalog(Options options)
    : m_options(std::move(options)) {
    if (m_options.locale.isEmpty())
        m_options.locale = QLocale::system().name();
    if (m_options.watchDesktopFolders)
        m_monitor = std::make_unique<ChangeMonitor>();
}

DesktopEntryAppCatalog::~DesktopEntryAppCatalog() = default;

namespace {

// $XDG_DATA_HOME, then each $XDG_DATA_DIRS (default /usr/local/share:/usr/share),
// then the Flatpak export folders.
QStringList dataDirsFromEnvironment() {
    const QString home = QDir::homePath();
    QStringList dataDirs;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = home + QStringLiteral("/.local/share");
    dataDirs << dataHome;

    QStringList systemDirs;
    for (const QString &dir : qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir)) // a relative entry is not meant for us
            systemDirs << dir;
    }
    if (systemDirs.isEmpty())
        systemDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    dataDirs << systemDirs;
    dataDirs << home + QStringLiteral("/.local/share/flatpak/exports/share")
             << QStringLiteral("/var/lib/flatpak/exports/share");
    return dataDirs;
}

QStringList subfolders(const QStringList &dataDirs, const QString &name) {
    QStringList out;
    for (const QString &dir : dataDirs) {
        const QString sub = QDir::cleanPath(dir + QLatin1Char('/') + name);
        if (!out.contains(sub))
            out << sub;
    }
    return out;
}

// The theme every icon lookup ends in, and its sizes, best first: a scalable
// image where one can be drawn, else the largest.
constexpr const char *kFallbackTheme = "hicolor";

QStringList iconSizeFolders() {
    QStringList sizes;
    if (QImageReader::supportedImageFormats().contains("svg"))
        sizes << QStringLiteral("scalable");
    for (int side : {512, 256, 128, 96, 64, 48, 32, 24, 22, 16})
        sizes << QStringLiteral("%1x%1").arg(side);
    return sizes;
}

QString imageFileNamed(const QString &folder, const QString &name) {
    for (const char *suffix : {".png", ".svg", ".xpm"}) {
        const QString path = folder + QLatin1Char('/') + name + QLatin1String(suffix);
        const QFileInfo info(path);
        if (info.isFile() && QImageReader(path).canRead())
            return path;
    }
    return {};
}

} // namespace

QStringList DesktopEntryAppCatalog::applicationDirsFromEnvironment() {
    return subfolders(dataDirsFromEnvironment(), QStringLiteral("applications"));
}

QStringList DesktopEntryAppCatalog::iconFoldersFromEnvironment() {
    const QStringList dataDirs = dataDirsFromEnvironment();
    return subfolders(dataDirs, QStringLiteral("icons")) + subfolders(dataDirs, QStringLiteral("pixmaps"));
}

AppIconSource DesktopEntryAppCatalog::withIconFile(AppIconSource icon) const {
    if (!icon.filePath.isEmpty())
        return icon;
    const QStringList sizes = iconSizeFolders();
    for (const QString &name : std::as_const(icon.themeNames)) {
        // A theme name is a plain name; anything with a path in it is not
        // looked for in our folders.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
            continue;
        for (const QString &folder : m_options.iconFolders) {
            if (folder.endsWith(QLatin1String("/icons"))) {
                for (const QString &size : sizes) {
                    const QString apps = folder + QLatin1Char('/') + QLatin1String(kFallbackTheme) + QLatin1Char('/')
                        + size + QStringLiteral("/apps");
                    if (QString path = imageFileNamed(apps, name); !path.isEmpty()) {
                        icon.filePath = path;
                        return icon;
                    }
                }
            } else if (QString path = imageFileNamed(folder, name); !path.isEmpty()) {
                icon.filePath = path;
                return icon;
            }
        }
    }
    return icon;
}

bool DesktopEntryAppCatalog::isFresh(Instant stamp) const {
    const auto age = std::chrono::duration<double>(std::chrono::steady_clock::now() - stamp);
    return age.count() < m_options.cacheSeconds;
}

DesktopEntryAppCatalog::Entries DesktopEntryAppCatalog::scanEntries() const {
    Entries entries;
    QSet<QString> seen;           // IDs taken by a folder of higher precedence
    QList<DesktopEntryInfo> order;
    for (const QString &dir : m_options.applicationDirs) {
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable,
                        QDirIterator::Subdirectories);
        QStringList paths;
        while (it.hasNext())
            paths << it.next();
        paths.sort(); // a stable order, whatever the file system gives
        for (const QString &path : paths) {
            const QString rel = QDir(dir).relativeFilePath(path);
            QString id = rel.left(rel.size() - 8); // without ".desktop"
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (id.isEmpty() || seen.contains(id))
                continue;
            seen.insert(id);
            if (auto info = readDesktopEntry(path, id, m_options.locale))
                order << std::move(*info);
        }
    }
    // Entries the user sees claim a process name before hidden helpers do.
    for (bool helpers : {false, true}) {
        for (const DesktopEntryInfo &info : order) {
            if (info.noDisplay != helpers)
                continue;
            for (const QString &key : info.processKeys) {
                if (!entries.idByProcessKey.contains(key))
                    entries.idByProcessKey.insert(key, info.id);
            }
        }
    }
    for (DesktopEntryInfo &info : order)
        entries.byId.insert(info.id, std::move(info));
    return entries;
}

const DesktopEntryAppCatalog::Entries &DesktopEntryAppCatalog::entriesLocked() const {
    const bool stale = m_monitor ? m_monitor->generation() != m_entriesGeneration
                                 : !isFresh(m_entriesStamp);
    if (!m_entries || stale) {
        if (m_monitor) {
            m_entriesGeneration = m_monitor->generation();
            ChangeMonitor::watchFolders();
        }
        m_entries = scanEntries();
        m_entriesStamp = std::chrono::steady_clock::now();
        ++m_scans;
    }
    return *m_entries;
}

quint64 DesktopEntryAppCatalog::generation() const {
    QMutexLocker lock(&m_mutex);
    entriesLocked();
    return m_scans;
}

QList<RunningApp> DesktopEntryAppCatalog::scanProcesses(const Entries &entries) const {
    // The kernel cuts comm to 15 characters; match such a name by prefix.
    QHash<QString, QString> idByCommPrefix;
    for (auto it = entries.idByProcessKey.cbegin(); it != entries.idByProcessKey.cend(); ++it) {
        if (it.key().size() > kCommLength)
            idByCommPrefix.insert(it.key().left(kCommLength), it.value());
    }

    const QDir proc(m_options.procRoot);
    QList<qint64> pids;
    for (const QString &name : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (ok && pid > 0)
            pids << pid;
    }
    std::sort(pids.begin(), pids.end());

    QList<RunningApp> apps;
    for (qint64 pid : pids) {
        const QString dir = m_options.procRoot + QLatin1Char('/') + QString::number(pid);
        if (!ownedByUs(dir))
            continue;
        const QString comm = QString::fromUtf8(readSmallFile(dir + QStringLiteral("/comm"), 256)).trimmed();
        QString exe = QFile::symLinkTarget(dir + QStringLiteral("/exe"));
        if (exe.endsWith(QLatin1String(" (deleted)")))
            exe.chop(10);
        const QList<QByteArray> argv = readSmallFile(dir + QStringLiteral("/cmdline"), 64 * 1024)
                                           .split('\0');
        QStringList args;
        for (const QByteArray &a : argv) {
            if (!a.isEmpty())
                args << QString::fromUtf8(a);
        }
        if (comm.isEmpty() && args.isEmpty())
            continue; // gone, or a kernel thread

        QString id;
        if (exe.startsWith(QLatin1String("/app/"))) {
            const QString flatpakId = flatpakAppId(dir);
            if (entries.byId.contains(flatpakId))
                id = flatpakId;
        }
        const QString lowerComm = comm.toLower();
        for (const QString &key : {programKey(args), baseName(exe).toLower(), lowerComm}) {
            if (!id.isEmpty())
                break;
            if (!key.isEmpty())
                id = entries.idByProcessKey.value(key);
        }
        if (id.isEmpty() && lowerComm.size() == kCommLength)
            id = idByCommPrefix.value(lowerComm);

        RunningApp app;
        if (!id.isEmpty()) {
            app.desktopFileId = id;
            app.name = entries.byId.value(id).name;
        } else {
            app.name = comm.isEmpty() ? baseName(args.first()) : comm;
        }
        if (!apps.contains(app))
            apps << app;
    }
    return apps;
}

bool DesktopEntryAppCatalog::isInstalled(const QString &desktopFileId) const {
    if (desktopFileId.isEmpty())
        return false;
    QMutexLocker lock(&m_mutex);
    const Entries &entries = entriesLocked();
    const auto it = entries.byId.constFind(desktopFileId);
    return it != entries.byId.constEnd() && it->programFound;
}

std::optional<DesktopEntryInfo> DesktopEntryAppCatalog::entry(const QString &desktopFileId) const {
    QMutexLocker lock(&m_mutex);
    const Entries &entries = entriesLocked();
    const auto it = entries.byId.constFind(desktopFileId);
    if (it == entries.byId.constEnd())
        return std::nullopt;
    return *it;
}

QList<RunningApp> DesktopEntryAppCatalog::runningApps() const {
    QMutexLocker lock(&m_mutex);
    if (!m_running || !isFresh(m_runningStamp)) {
        m_running = scanProcesses(entriesLocked());
        m_runningStamp = std::chrono::steady_clock::now();
    }
    return *m_running;
}

QString DesktopEntryAppCatalog::desktopFileIdForWindowClass(const QString &instance,
                                                            const QString &windowClass) const {
    QStringList names;
    for (const QString &name : {windowClass, instance}) {
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    if (names.isEmpty())
        return {};
    QMutexLocker lock(&m_mutex);
    const Entries &entries = entriesLocked();
    // byId is a hash: sort so that the same desktop always gives the same answer.
    QList<const DesktopEntryInfo *> sorted;
    for (const DesktopEntryInfo &info : entries.byId)
        sorted << &info;
    std::sort(sorted.begin(), sorted.end(), [](const DesktopEntryInfo *a, const DesktopEntryInfo *b) {
        return a->noDisplay != b->noDisplay ? !a->noDisplay : a->id < b->id;
    });
    for (bool byId : {false, true}) {
        for (const QString &name : names) {
            for (const DesktopEntryInfo *info : sorted) {
                const QString &key = byId ? info->id : info->startupWMClass;
                if (key.compare(name, Qt::CaseInsensitive) == 0)
                    return info->id;
            }
        }
    }
    return {};
}

QList<InstalledApp> DesktopEntryAppCatalog::installedApps() const {
    QList<InstalledApp> apps;
    {
        QMutexLocker lock(&m_mutex);
        for (const DesktopEntryInfo &info : entriesLocked().byId)
            if (info.shownInMenus && info.programFound)
                apps.append({info.name, info.id, info.icon});
    }
    for (InstalledApp &app : apps)
        if (!app.icon.isEmpty())
            app.icon = withIconFile(app.icon);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(apps.begin(), apps.end(), [&collator](const InstalledApp &a, const InstalledApp &b) {
        const int order = collator.compare(a.name, b.name);
        return order != 0 ? order < 0 : a.desktopFileId < b.desktopFileId;
    });
    return apps;
}

std::optional<AppIconSource> DesktopEntryAppCatalog::iconForDesktopFileId(const QString &desktopFileId) const {
    const std::optional<DesktopEntryInfo> info = entry(desktopFileId);
    if (!info || info->icon.isEmpty())
        return std::nullopt;
    return withIconFile(info->icon);
}

std::optional<AppIconSource> DesktopEntryAppCatalog::iconForAppName(const QString &appName) const {
    if (appName.isEmpty())
        return std::nullopt;
    QMutexLocker lock(&m_mutex);
    // The same name may be claimed by several entries: the ones the user
    // sees first, then by ID, so the answer does not depend on hash order.
    const DesktopEntryInfo *best = nullptr;
    for (const DesktopEntryInfo &info : entriesLocked().byId) {
        if (info.icon.isEmpty() || info.name.compare(appName, Qt::CaseInsensitive) != 0)
            continue;
        if (!best || std::pair(info.noDisplay, info.id) < std::pair(best->noDisplay, best->id))
            best = &info;
    }
    if (!best)
        return std::nullopt;
    const AppIconSource icon = best->icon;
    lock.unlock();
    return withIconFile(icon);
}

QString DesktopEntryAppCatalog::desktopFileIdForPath(const QString &path) const {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rel;
    for (const QString &dir : m_options.applicationDirs) {
        const QString prefix = QDir::cleanPath(dir) + QLatin1Char('/');
        if (clean.startsWith(prefix)) {
            rel = clean.mid(prefix.size());
            break;
        }
    }
    if (rel.isEmpty())
        rel = baseName(clean);
    if (rel.endsWith(QLatin1String(".desktop")))
        rel.chop(8);
    rel.replace(QLatin1Char('/'), QLatin1Char('-'));
    return rel;
}

} // namespace velmora
