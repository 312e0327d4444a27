#pragma once

#include "platform/MediaDevices.h"

#include <QMutex>
#include <QSet>

#include <chrono>
#include <optional>

namespace velmora {

// Sound and camera use as the kernel shows it, without opening any device.
// Audio devices are the ALSA PCM devices of /proc/asound, named like their
// device nodes ("pcmC0D0c" captures, "pcmC0D0p" plays); one is running when
// a substream of it is RUNNING. Cameras are the /dev/video* nodes; one is
// running when some process we may look at holds it open. A file we are not
// allowed to read is skipped, not a failure.
class ProcMediaDevices final : public MediaDevices {
public:
    struct Options {
        QString procRoot = QStringLiteral("/proc");
        QString devRoot = QStringLiteral("/dev");
        // How long one look at every process's open files is reused.
        double openFilesCacheSeconds = 1.0;
    };
    ProcMediaDevices();
    explicit ProcMediaDevices(Options options);

    std::optional<QList<QString>> audioDevices() const override;
    std::optional<int> audioInputStreamCount(const QString &device) const override;
    std::optional<bool> audioDeviceIsRunning(const QString &device) const override;
    std::optional<QList<QString>> videoDevices() const override;
    std::optional<bool> videoDeviceIsRunning(const QString &device) const override;

private:
    // The /proc/asound folder of a device id; empty for an id that names none.
    QString pcmFolder(const QString &device) const;
    QSet<QString> openVideoNodes() const;

    Options m_options;
    mutable QMutex m_mutex;
    mutable std::optional<QSet<QString>> m_openVideo;
    mutable std::chrono::steady_clock::time_point m_openVideoStamp{};
};

} // namespace velmora
