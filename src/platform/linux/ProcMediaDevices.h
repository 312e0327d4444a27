#pragma once

#include "platform/MediaDevices.h"
#include "platform/linux/FileOpenWatch.h"

#include <QHash>
#include <QMutex>
#include <QSet>

#include <chrono>
#include <optional>

namespace velmora {

// Sound and camera use as the kernel shows it, without opening any device.
// Audio devices are the ALSA PCM devices of /proc/asound, named like their
// device nodes ("pcmC0D0c" captures, "pcmC0D0p" plays); one is running when
// a substream of it is RUNNING. Cameras are the /dev/video* nodes; one is
// running when some process we may look at (ours, the user's) holds it open.
// A file we are not allowed to read is skipped, not a failure.
//
// Which process holds a camera is found by reading every process's open
// files; that is done again only after a camera node was opened or closed
// (by anyone: the kernel's file events tell), not on every look. A node
// those events cannot watch is looked for afresh at most once a
// `openFilesCacheSeconds`.
//
// The device lists are read again only when the folder of the device nodes
// changed (/dev/snd for sound, /dev for cameras), as its change time tells,
// or came (a machine without sound cards has no /dev/snd); a folder changed
// within the last moment could change again within the same clock tick, so
// a list read then is not kept. A sound device's substreams are looked for
// once per kept list; each look reads only their status files.
class ProcMediaDevices final : public MediaDevices {
public:
    struct Options {
        QString procRoot = QStringLiteral("/proc");
        QString devRoot = QStringLiteral("/dev");
        // How long one look at every process's open files is reused for a
        // camera node whose opens and closes cannot be watched.
        double openFilesCacheSeconds = 1.0;
    };
    ProcMediaDevices();
    explicit ProcMediaDevices(Options options);

    std::optional<QList<QString>> audioDevices() const override;
    std::optional<int> audioInputStreamCount(const QString &device) const override;
    std::optional<bool> audioDeviceIsRunning(const QString &device) const override;
    std::optional<QList<QString>> videoDevices() const override;
    std::optional<bool> videoDeviceIsRunning(const QString &device) const override;

    // What a folder's stat says of it: the same folder, unchanged.
    struct FolderStamp {
        quint64 device = 0, inode = 0;
        qint64 modifiedSeconds = 0, modifiedNanoseconds = 0;
        bool operator==(const FolderStamp &) const = default;
    };
    // A list read from /proc or /dev, kept while its folder's stamp holds.
    struct KeptList {
        std::optional<FolderStamp> stamp;
        std::optional<QList<QString>> devices;
    };

private:
    // The /proc/asound folder of a device id; empty for an id that names none.
    QString pcmFolder(const QString &device) const;
    // The open camera nodes, as far as `node` needs them.
    QSet<QString> openVideoNodes(const QString &node) const;
    std::optional<QList<QString>> readAudioDevices() const;
    std::optional<QList<QString>> readVideoDevices() const;
    // The list kept in `kept` while `folder` is unchanged, else read afresh.
    // True in `reread` when it was read afresh.
    template <class Read>
    std::optional<QList<QString>> keptOrRead(KeptList &kept, const QString &folder, Read read,
                                             bool *reread = nullptr) const;

    Options m_options;
    mutable QMutex m_listMutex;
    mutable KeptList m_audio;
    mutable KeptList m_video;
    // Capture streams per audio device, and the status files of its
    // substreams, for the life of the kept list.
    mutable QHash<QString, int> m_inputStreams;
    mutable QHash<QString, QList<QByteArray>> m_substreamStatus;
    mutable QMutex m_mutex;
    mutable FileOpenWatch m_videoOpens;
    mutable std::optional<QSet<QString>> m_openVideo;
    mutable std::chrono::steady_clock::time_point m_openVideoStamp{};
};

} // namespace velmora
