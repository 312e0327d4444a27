#pragma once

#include "platform/AppCatalog.h"

#include <QMutex>
#include <QSet>

namespace velmora {

// An app catalog that the test fills. Counts its queries so a test can tell
// whether the catalog was consulted at all.
class SimAppCatalog final : public AppCatalog {
public:
    bool isInstalled(const QString &desktopFileId) const override {
        QMutexLocker lock(&m_mutex);
        ++m_installedQueries;
        return m_installed.contains(desktopFileId);
    }
    QList<RunningApp> runningApps() const override {
        QMutexLocker lock(&m_mutex);
        ++m_runningQueries;
        return m_running;
    }

    QList<InstalledApp> installedApps() const override {
        QMutexLocker lock(&m_mutex);
        return m_listed;
    }

    // The apps the desktop's app lists offer (each also installed).
    void setInstalledApps(QList<InstalledApp> apps) {
        QMutexLocker lock(&m_mutex);
        for (const InstalledApp &app : apps)
            m_installed.insert(app.desktopFileId);
        m_listed = std::move(apps);
    }
    void install(const QString &desktopFileId) {
        QMutexLocker lock(&m_mutex);
        m_installed.insert(desktopFileId);
    }
    void uninstall(const QString &desktopFileId) {
        QMutexLocker lock(&m_mutex);
        m_installed.remove(desktopFileId);
    }
    void setRunning(QList<RunningApp> apps) {
        QMutexLocker lock(&m_mutex);
        m_running = std::move(apps);
    }

    int installedQueries() const { QMutexLocker lock(&m_mutex); return m_installedQueries; }
    int runningQueries() const { QMutexLocker lock(&m_mutex); return m_runningQueries; }

private:
    mutable QMutex m_mutex;
    QSet<QString> m_installed;
    QList<RunningApp> m_running;
    QList<InstalledApp> m_listed;
    mutable int m_installedQueries = 0;
    mutable int m_runningQueries = 0;
};

} // namespace velmora
