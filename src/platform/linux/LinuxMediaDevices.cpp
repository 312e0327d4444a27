#include "platform/linux/LinuxMediaDevices.h"

namespace velmora {

LinuxMediaDevices::LinuxMediaDevices() : LinuxMediaDevices(ProcMediaDevices::Options{}) {}

LinuxMediaDevices::LinuxMediaDevices(ProcMediaDevices::Options kernel) : m_kernel(std::move(kernel)) {}

std::optional<QList<QString>> LinuxMediaDevices::audioDevices() const {
    const SoundServerSources::Reading reading = m_server.read();
    switch (reading.state) {
    case SoundServerSources::State::connecting:
        return std::nullopt;
    case SoundServerSources::State::answering: {
        QList<QString> names;
        names.reserve(reading.sources.size());
        for (const SoundServerSource &source : reading.sources)
            names.append(source.name);
        return names;
    }
    case SoundServerSources::State::absent:
        break;
    }
    return m_kernel.audioDevices();
}

std::optional<SoundServerSource> LinuxMediaDevices::serverSource(const QString &device, bool *fromServer) const {
    const SoundServerSources::Reading reading = m_server.read();
    *fromServer = reading.state != SoundServerSources::State::absent;
    for (const SoundServerSource &source : reading.sources)
        if (source.name == device)
            return source;
    return std::nullopt;
}

std::optional<int> LinuxMediaDevices::audioInputStreamCount(const QString &device) const {
    bool fromServer = false;
    const std::optional<SoundServerSource> source = serverSource(device, &fromServer);
    if (!fromServer)
        return m_kernel.audioInputStreamCount(device);
    if (!source)
        return std::nullopt;
    return source->playbackMonitor ? 0 : 1;
}

std::optional<bool> LinuxMediaDevices::audioDeviceIsRunning(const QString &device) const {
    bool fromServer = false;
    const std::optional<SoundServerSource> source = serverSource(device, &fromServer);
    if (!fromServer)
        return m_kernel.audioDeviceIsRunning(device);
    if (!source)
        return std::nullopt;
    return source->recording;
}

std::optional<QList<QString>> LinuxMediaDevices::videoDevices() const { return m_kernel.videoDevices(); }

std::optional<bool> LinuxMediaDevices::videoDeviceIsRunning(const QString &device) const {
    return m_kernel.videoDeviceIsRunning(device);
}

} // namespace velmora
