#include "platform/SystemTimeZone.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

namespace velmora {

namespace {

// Far more links than any system puts between /etc/localtime and its zone
// file; a loop ends here.
constexpr int kMostLinks = 16;

QStringList decidingFolders(const QString &localtime) {
    QStringList folders;
    QString path = localtime;
    for (int i = 0; i < kMostLinks && !path.isEmpty(); ++i) {
        const QFileInfo info(path);
        const QString folder = info.absolutePath();
        if (!folders.contains(folder))
            folders.append(folder);
        if (!info.isSymLink())
            break;
        path = info.symLinkTarget();
    }
    return folders;
}

} // namespace

KeptSystemTimeZone::KeptSystemTimeZone(Reader read, QString localtime, QObject *parent)
    : QObject(parent), m_read(std::move(read)), m_localtime(std::move(localtime)) {
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { forget(); });
}

bool KeptSystemTimeZone::watchFolders() {
    const QStringList wanted = decidingFolders(m_localtime);
    const QStringList watched = m_watcher.directories();
    QStringList gone;
    for (const QString &folder : watched)
        if (!wanted.contains(folder))
            gone.append(folder);
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    QStringList missing;
    for (const QString &folder : wanted)
        if (!watched.contains(folder))
            missing.append(folder);
    return missing.isEmpty() || m_watcher.addPaths(missing).isEmpty();
}

QTimeZone KeptSystemTimeZone::zone() {
    Q_ASSERT(QThread::currentThread() == thread());
    const QByteArray tz = qgetenv("TZ");
    if (m_kept && tz == m_tz)
        return *m_kept;
    // Watched before reading, so a change made meanwhile is reported.
    const bool watched = watchFolders();
    const QTimeZone zone = m_read();
    if (watched) {
        m_kept = zone;
        m_tz = tz;
    } else {
        m_kept.reset();
    }
    return zone;
}

void KeptSystemTimeZone::forget() {
    m_kept.reset();
}

namespace {

// The main thread's kept zone, owned by the application object.
KeptSystemTimeZone *mainThreadZone() {
    static QPointer<KeptSystemTimeZone> kept;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    if (!kept)
        kept = new KeptSystemTimeZone([] { return QTimeZone::systemTimeZone(); }, QStringLiteral("/etc/localtime"),
                                      app);
    return kept;
}

} // namespace

QTimeZone systemTimeZone() {
    if (KeptSystemTimeZone *kept = mainThreadZone())
        return kept->zone();
    return QTimeZone::systemTimeZone();
}

void forgetSystemTimeZone() {
    if (KeptSystemTimeZone *kept = mainThreadZone())
        kept->forget();
}

} // namespace velmora
