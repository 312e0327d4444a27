#pragma once

#include "platform/MediaDevices.h"
#include "platform/linux/ProcMediaDevices.h"
#include "platform/linux/SoundServerSources.h"

namespace velmora {

// Sound devices as the desktop's sound server has them when one answers: its
// sources (a Bluetooth headset's among them, which the kernel's sound cards
// never show), a monitor of an output having no input, each running while a
// stream records from it unpaused. Without a server, the kernel's sound
// cards (ProcMediaDevices). Cameras always from the device nodes. While the
// first connection to a server is being made nothing is known of sound.
class LinuxMediaDevices final : public MediaDevices {
public:
    LinuxMediaDevices();
    explicit LinuxMediaDevices(ProcMediaDevices::Options kernel);

    std::optional<QList<QString>> audioDevices() const override;
    std::optional<int> audioInputStreamCount(const QString &device) const override;
    std::optional<bool> audioDeviceIsRunning(const QString &device) const override;
    std::optional<QList<QString>> videoDevices() const override;
    std::optional<bool> videoDeviceIsRunning(const QString &device) const override;

private:
    // The server's source of that name, nullopt when it has none. `fromServer`
    // false: no server answers, and the kernel's cards decide.
    std::optional<SoundServerSource> serverSource(const QString &device, bool *fromServer) const;

    ProcMediaDevices m_kernel;
    SoundServerSources m_server;
};

} // namespace velmora
