#include "platform/linux/AppIdentity.h"

#include "platform/AppCatalog.h"
#include "platform/linux/DesktopEntryAppCatalog.h"

#include <QFile>
#include <QRegularExpression>

namespace velmora {

namespace {

// Kept answers for processes past this many are checked for ones that ended.
constexpr int kKeptLimit = 512;

QByteArray readSmall(const QString &path, qint64 cap = 64 * 1024) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(cap);
}

// A desktop-file ID read from a window: a name, not a path, and nothing odd.
QString plausibleId(QString id) {
    id = id.trimmed();
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    if (id.isEmpty() || id.size() > 255 || id.startsWith(QLatin1Char('.')))
        return {};
    for (const QChar c : id) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char('/'))
            return {};
    }
    return id;
}

// Flatpak runs each app in a scope named app-flatpak-<ID>-<number>.scope.
QString flatpakIdFromCgroup(const QString &scope) {
    static const QRegularExpression re(QStringLiteral("^app-flatpak-([A-Za-z0-9_.-]+)-[0-9]+\\.scope$"));
    const QRegularExpressionMatch m = re.match(scope);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Snap runs each app in snap.<snap>.<app>[-.]<uuid>.scope; its desktop file
// is <snap>_<app>.desktop.
QString snapIdFromCgroup(const QString &scope) {
    static const QRegularExpression re(QStringLiteral(
        "^snap\\.([a-z0-9][a-z0-9-]*)\\.([A-Za-z0-9][A-Za-z0-9-]*?)"
        "(?:[.-][0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})?\\.scope$"));
    const QRegularExpressionMatch m = re.match(scope);
    return m.hasMatch() ? m.captured(1) + QLatin1Char('_') + m.captured(2) : QString();
}

} // namespace

AppIdentityResolver::AppIdentityResolver(const DesktopEntryAppCatalog &catalog, QString procRoot, qint64 ownPid)
    : m_catalog(catalog), m_procRoot(std::move(procRoot)), m_ownPid(ownPid) {}

QString AppIdentityResolver::procDir(qint64 pid) const {
    return m_procRoot + QLatin1Char('/') + QString::number(pid);
}

quint64 AppIdentityResolver::startTime(qint64 pid) const {
    // Field 22 of stat; the name before it is in parentheses and may hold anything.
    const QByteArray stat = readSmall(procDir(pid) + QStringLiteral("/stat"));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    return fields.size() > 19 ? fields.at(19).toULongLong() : 0;
}

QString AppIdentityResolver::sandboxAppId(qint64 pid) const {
    const QString dir = procDir(pid);
    const QList<QByteArray> lines = readSmall(dir + QStringLiteral("/cgroup")).split('\n');
    for (const QByteArray &line : lines) {
        const QString path = QString::fromUtf8(line.mid(line.lastIndexOf(':') + 1));
        for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (QString id = flatpakIdFromCgroup(part); !id.isEmpty())
                return id;
            if (QString id = snapIdFromCgroup(part); !id.isEmpty())
                return id;
        }
    }
    return plausibleId(flatpakAppIdOfProcess(dir));
}

AppIdentity AppIdentityResolver::resolve(std::optional<qint64> pid, const WindowAppHints &hints) const {
    AppIdentity identity;
    if (pid && *pid == m_ownPid)
        identity.bundleID = ownDesktopFileId();
    if (identity.bundleID.isEmpty())
        identity.bundleID = plausibleId(hints.gtkApplicationId);
    if (identity.bundleID.isEmpty()) {
        const QString kde = hints.kdeDesktopFile.trimmed();
        identity.bundleID = plausibleId(kde.contains(QLatin1Char('/')) ? m_catalog.desktopFileIdForPath(kde) : kde);
    }
    if (identity.bundleID.isEmpty() && pid && *pid > 0)
        identity.bundleID = sandboxAppId(*pid);
    if (identity.bundleID.isEmpty())
        identity.bundleID = m_catalog.desktopFileIdForWindowClass(hints.wmInstance, hints.wmClass);

    if (!identity.bundleID.isEmpty()) {
        if (const std::optional<DesktopEntryInfo> entry = m_catalog.entry(identity.bundleID))
            identity.name = entry->name;
    }
    if (identity.name.isEmpty())
        identity.name = hints.wmClass.trimmed();
    if (identity.name.isEmpty() && pid && *pid > 0)
        identity.name = QString::fromUtf8(readSmall(procDir(*pid) + QStringLiteral("/comm"), 256)).trimmed();
    if (identity.name.isEmpty())
        identity.name = QStringLiteral("Unknown");
    return identity;
}

void AppIdentityResolver::pruneLocked() const {
    if (m_byPid.size() > kKeptLimit) {
        for (auto it = m_byPid.begin(); it != m_byPid.end();) {
            if (startTime(it.key()) != it->startTime)
                it = m_byPid.erase(it);
            else
                ++it;
        }
    }
}

AppIdentity AppIdentityResolver::identifyWindow(std::optional<qint64> pid,
                                                const std::function<WindowAppHints()> &readHints) const {
    // Without an owner there is nothing to key an answer on: the server hands a
    // window's id to another client once its own has gone.
    if (!pid || *pid <= 0)
        return resolve(std::nullopt, readHints());

    const quint64 started = startTime(*pid);
    {
        QMutexLocker lock(&m_mutex);
        if (const auto it = m_byPid.constFind(*pid);
            it != m_byPid.constEnd() && it->startTime == started && it->fromWindow)
            return it->identity;
    }
    // Worked out without the lock: reading the hints talks to the X server.
    const AppIdentity identity = resolve(pid, readHints());
    // Only an answer tied to a desktop entry is final: a window may be seen
    // before its client has named it (or a process's first window may be
    // one that never is), and a later window of it may say more.
    if (identity.bundleID.isEmpty())
        return identity;
    QMutexLocker lock(&m_mutex);
    pruneLocked();
    m_byPid.insert(*pid, Kept{started, true, identity});
    return identity;
}

AppIdentity AppIdentityResolver::identifyProcess(qint64 pid) const {
    const quint64 started = startTime(pid);
    {
        QMutexLocker lock(&m_mutex);
        if (const auto it = m_byPid.constFind(pid); it != m_byPid.constEnd() && it->startTime == started)
            return it->identity;
    }
    const AppIdentity identity = resolve(pid, {});
    QMutexLocker lock(&m_mutex);
    pruneLocked();
    // A window's answer, if one came meanwhile, knows more: keep it.
    if (const auto it = m_byPid.constFind(pid); it == m_byPid.constEnd() || it->startTime != started)
        m_byPid.insert(pid, Kept{started, false, identity});
    return identity;
}

} // namespace velmora
