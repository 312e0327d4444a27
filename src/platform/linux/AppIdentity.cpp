#include "platform/linux/AppIdentity.h"

#include "platform/AppCatalog.h"
#include "platform/linux/DesktopEntryAppCatalog.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace velmora {

namespace {

// Kept answers for processes past this many are checked for ones that ended.
constexpr int kKeptLimit = 512;
// Windows of one process that name it in different ways, kept at most.
constexpr qsizetype kHintsPerProcess = 16;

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

AppIdentityResolver::Process::Process(const AppIdentityResolver &resolver, qint64 pid) {
    const QByteArray path = QFile::encodeName(resolver.procDir(pid));
    m_folder = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        m_startTime = resolver.startTime(pid);
}

AppIdentityResolver::Process::~Process() {
    if (m_folder >= 0)
        ::close(m_folder);
}

bool AppIdentityResolver::Process::isCurrent(const AppIdentityResolver &resolver, qint64 pid) const {
    // The folder stays tied to the process it was opened for: once that
    // process has ended (and been reaped, which alone frees its pid) nothing
    // can be found in it any more, even when a new process with the same pid
    // has a folder of that name. So one look inside tells, at a fraction of
    // the cost of reading the start time, and even for a process that
    // started within the same clock tick as the one before it.
    if (m_folder >= 0)
        return ::faccessat(m_folder, "stat", F_OK, 0) == 0;
    return resolver.startTime(pid) == m_startTime;
}

quint64 AppIdentityResolver::startTime(qint64 pid) const {
    // Straight into a buffer on the stack: a QFile's opening and buffering
    // cost several times the read itself.
    const QByteArray path = QFile::encodeName(procDir(pid) + QStringLiteral("/stat"));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // Field 22 ends well within this, whatever the name before it holds.
    char buffer[2048];
    ssize_t length = 0;
    do
        length = ::read(fd, buffer, sizeof buffer);
    while (length < 0 && errno == EINTR);
    ::close(fd);
    if (length <= 0)
        return 0;
    // The name is in parentheses and may hold anything, a parenthesis too;
    // the fields after it are numbers and a state letter.
    const std::string_view stat(buffer, static_cast<size_t>(length));
    const size_t close = stat.rfind(')');
    if (close == std::string_view::npos)
        return 0;
    // Fields 3 to 21 come first, each followed by one space.
    size_t at = close + 1;
    for (int field = 3; field <= 22; ++field) {
        if (at >= stat.size() || stat[at] != ' ')
            return 0;
        ++at;
        const size_t end = std::min(stat.find(' ', at), stat.size());
        if (field == 22) {
            quint64 value = 0;
            const auto [next, error] = std::from_chars(stat.data() + at, stat.data() + end, value);
            // Cut off by the buffer's end is no answer.
            return error == std::errc() && next == stat.data() + end && end < stat.size() ? value : 0;
        }
        at = end;
    }
    return 0;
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
            if (!it->process->isCurrent(*this, it.key()))
                it = m_byPid.erase(it);
            else
                ++it;
        }
    }
}

const AppIdentityResolver::Kept *AppIdentityResolver::currentLocked(qint64 pid) const {
    const auto it = m_byPid.constFind(pid);
    return it != m_byPid.constEnd() && it->process->isCurrent(*this, pid) ? &*it : nullptr;
}

AppIdentityResolver::Kept &AppIdentityResolver::keptLocked(qint64 pid,
                                                          const std::shared_ptr<const Process> &process) const {
    pruneLocked();
    const bool current = currentLocked(pid) != nullptr;
    Kept &kept = m_byPid[pid];
    if (!current)
        kept = Kept{process, std::nullopt, false, 0, {}};
    return kept;
}

std::optional<AppIdentity> AppIdentityResolver::knownWindowApp(qint64 pid) const {
    if (pid <= 0)
        return std::nullopt;
    QMutexLocker lock(&m_mutex);
    if (const Kept *kept = currentLocked(pid); kept && kept->fromWindow)
        return kept->identity;
    return std::nullopt;
}

AppIdentity AppIdentityResolver::identifyWindow(std::optional<qint64> pid,
                                                const std::function<WindowAppHints()> &readHints) const {
    // Without an owner there is nothing to key an answer on: the server hands a
    // window's id to another client once its own has gone.
    if (!pid || *pid <= 0)
        return resolve(std::nullopt, readHints());

    if (const std::optional<AppIdentity> known = knownWindowApp(*pid))
        return *known;
    // Read before the hints are looked up: entries that change meanwhile
    // leave the answer under a generation already gone.
    const quint64 generation = m_catalog.generation();
    const WindowAppHints hints = readHints();
    {
        QMutexLocker lock(&m_mutex);
        if (const Kept *kept = currentLocked(*pid); kept && kept->catalogGeneration == generation) {
            if (const auto answer = kept->byHints.constFind(hints); answer != kept->byHints.constEnd())
                return *answer;
        }
    }
    // Taken before /proc is read: a process that takes the pid meanwhile is
    // not the one the answer is kept for.
    const auto process = std::make_shared<const Process>(*this, *pid);
    // Worked out without the lock: it reads /proc and the entries.
    const AppIdentity identity = resolve(pid, hints);
    QMutexLocker lock(&m_mutex);
    Kept &kept = keptLocked(*pid, process);
    if (!identity.bundleID.isEmpty()) {
        // Final: a later window of the process says no more.
        kept.identity = identity;
        kept.fromWindow = true;
        kept.byHints.clear();
        return identity;
    }
    // A window may be seen before its client has named it (or a process's
    // first window may be one that never is), and a later window of it may
    // say more: kept only for windows that say the same.
    if (kept.catalogGeneration != generation || kept.byHints.size() >= kHintsPerProcess) {
        kept.byHints.clear();
        kept.catalogGeneration = generation;
    }
    kept.byHints.insert(hints, identity);
    return identity;
}

AppIdentity AppIdentityResolver::identifyProcess(qint64 pid) const {
    {
        QMutexLocker lock(&m_mutex);
        if (const Kept *kept = currentLocked(pid); kept && kept->identity)
            return *kept->identity;
    }
    const auto process = std::make_shared<const Process>(*this, pid);
    const AppIdentity identity = resolve(pid, {});
    QMutexLocker lock(&m_mutex);
    // A window's answer, if one came meanwhile, knows more: keep it.
    if (Kept &kept = keptLocked(pid, process); !kept.identity)
        kept.identity = identity;
    return identity;
}

} // namespace velmora
