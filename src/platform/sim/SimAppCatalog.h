#pragma once

#include "platform/AppCatalog.h"

#include <QFileInfo>
#include <QHash>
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

    DesktopApp appAtDesktopFile(const QString &path) const override {
        QMutexLocker lock(&m_mutex);
        return m_entryFiles.value(path, DesktopApp{QFileInfo(path).completeBaseName(), QString()});
    }

    // A desktop entry file the catalog reads as this app.
    void addEntryFile(const QString &path, DesktopApp app) {
        QMutexLocker lock(&m_mutex);
        m_entryFiles.insert(path, std::move(app));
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
    QHash<QString, DesktopApp> m_entryFiles;
    mutable int m_installedQueries = 0;
    mutable int m_runningQueries = 0;
};

} // namespace velmora
