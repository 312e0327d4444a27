#include "platform/linux/CaptureStreamTable.h"

#include <QSet>

namespace velmora {

void CaptureStreamTable::setSource(quint32 index, const QString &name, bool playbackMonitor) {
    m_sources[index] = Source{name, playbackMonitor};
    m_list.reset();
}

void CaptureStreamTable::removeSource(quint32 index) {
    m_sources.erase(index);
    m_list.reset();
}

void CaptureStreamTable::setStream(quint32 index, quint32 source, bool corked) {
    m_streams[index] = Stream{source, corked};
    m_list.reset();
}

void CaptureStreamTable::removeStream(quint32 index) {
    m_streams.erase(index);
    m_list.reset();
}

void CaptureStreamTable::clear() {
    m_sources.clear();
    m_streams.clear();
    m_list.reset();
}

QList<SoundServerSource> CaptureStreamTable::sources() const {
    if (m_list)
        return *m_list;
    QSet<quint32> recording;
    for (const auto &[index, stream] : m_streams)
        if (!stream.corked)
            recording.insert(stream.source);
    QList<SoundServerSource> list;
    list.reserve(qsizetype(m_sources.size()));
    for (const auto &[index, source] : m_sources)
        list.append(SoundServerSource{source.name, source.playbackMonitor, recording.contains(index)});
    m_list = list;
    return list;
}

} // namespace velmora
