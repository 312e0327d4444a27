#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace velmora {

// Audio and video capture devices and whether anything is using them. Each
// query answers nullopt when it cannot be read; a device is named by an id
// stable for the life of the device list that gave it.
class MediaDevices {
public:
    virtual ~MediaDevices() = default;

    // Every audio device, input or output.
    virtual std::optional<QList<QString>> audioDevices() const = 0;
    // Number of input (capture) streams of the device; 0 for output-only devices.
    virtual std::optional<int> audioInputStreamCount(const QString &device) const = 0;
    // Some process, any process, is running the device.
    virtual std::optional<bool> audioDeviceIsRunning(const QString &device) const = 0;

    // Every video capture device.
    virtual std::optional<QList<QString>> videoDevices() const = 0;
    virtual std::optional<bool> videoDeviceIsRunning(const QString &device) const = 0;
};

} // namespace velmora
