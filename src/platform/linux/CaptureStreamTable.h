#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>

namespace velmora {

// A source of the sound server as the microphone reading needs it.
struct SoundServerSource {
    QString name;
    // The monitor of an output: it carries what plays, no microphone.
    bool playbackMonitor = false;
    // Some stream records from it and is not paused (corked).
    bool recording = false;
};

// What the sound server has told of its sources and of the streams that
// record from them (its source outputs), by the server's own indexes. Kept
// up to date from the server's change events; asked as one list.
class CaptureStreamTable {
public:
    void setSource(quint32 index, const QString &name, bool playbackMonitor);
    void removeSource(quint32 index);
    void setStream(quint32 index, quint32 source, bool corked);
    void removeStream(quint32 index);
    void clear();

    // The sources in the server's order, each with whether it is recording;
    // made once per change (a look asks for it once per source).
    QList<SoundServerSource> sources() const;

private:
    struct Source {
        QString name;
        bool playbackMonitor = false;
    };
    struct Stream {
        quint32 source = 0;
        bool corked = false;
    };
    std::map<quint32, Source> m_sources;
    std::map<quint32, Stream> m_streams;
    mutable std::optional<QList<SoundServerSource>> m_list;
};

} // namespace velmora
