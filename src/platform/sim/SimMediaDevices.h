#pragma once

#include "platform/MediaDevices.h"

#include <QStringList>

namespace velmora {

struct SimAudioDevice {
    QString id;
    std::optional<int> inputStreams = 0;  // nullopt: the stream query fails
    std::optional<bool> running = false;  // nullopt: the running query fails
};

struct SimVideoDevice {
    QString id;
    std::optional<bool> running = false;
};

// Devices set by the test; a list of nullopt scripts an unreadable device
// list, and a per-device nullopt a failing query. An id not in the list reads
// as unreadable. Every call is recorded, with its device after a colon
// ("audioDeviceIsRunning:mic").
class SimMediaDevices final : public MediaDevices {
public:
    std::optional<QList<QString>> audioDevices() const override {
        calls.append(QStringLiteral("audioDevices"));
        if (!audio)
            return std::nullopt;
        QList<QString> ids;
        for (const SimAudioDevice &d : *audio)
            ids.append(d.id);
        return ids;
    }
    std::optional<int> audioInputStreamCount(const QString &device) const override {
        calls.append(QStringLiteral("audioInputStreamCount:") + device);
        const SimAudioDevice *d = findAudio(device);
        return d ? d->inputStreams : std::nullopt;
    }
    std::optional<bool> audioDeviceIsRunning(const QString &device) const override {
        calls.append(QStringLiteral("audioDeviceIsRunning:") + device);
        const SimAudioDevice *d = findAudio(device);
        return d ? d->running : std::nullopt;
    }
    std::optional<QList<QString>> videoDevices() const override {
        calls.append(QStringLiteral("videoDevices"));
        if (!video)
            return std::nullopt;
        QList<QString> ids;
        for (const SimVideoDevice &d : *video)
            ids.append(d.id);
        return ids;
    }
    std::optional<bool> videoDeviceIsRunning(const QString &device) const override {
        calls.append(QStringLiteral("videoDeviceIsRunning:") + device);
        if (video)
            for (const SimVideoDevice &d : *video)
                if (d.id == device)
                    return d.running;
        return std::nullopt;
    }

    std::optional<QList<SimAudioDevice>> audio = QList<SimAudioDevice>{};
    std::optional<QList<SimVideoDevice>> video = QList<SimVideoDevice>{};
    mutable QStringList calls;

private:
    const SimAudioDevice *findAudio(const QString &id) const {
        if (audio)
            for (const SimAudioDevice &d : *audio)
                if (d.id == id)
                    return &d;
        return nullptr;
    }
};

} // namespace velmora
