#pragma once

#include "core/RecordHash.h"
#include "core/SummarySource.h"
#include "platform/Date.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace velmora {

// A stored summary of one slot, read from "summaries.json" and never written.
// The field names are the keys of its JSON object.
struct SlotSummary {
    QUuid id; // a block made from this summary keeps it
    Date start;
    Date end;
    qint64 grainMinutes = 0;
    QString did;
    QString kind;
    QString note;
    QStringList apps;
    QList<QUuid> sampleIDs;
    SummarySource source = SummarySource::appleIntelligence;
    bool didSuggest = false;

    friend bool operator==(const SlotSummary &, const SlotSummary &) = default;
};

inline size_t qHash(const SlotSummary &s, size_t seed = 0) {
    return RecordHasher(seed)
        .add(s.id)
        .add(s.start)
        .add(s.end)
        .add(s.grainMinutes)
        .add(s.did)
        .add(s.kind)
        .add(s.note)
        .add(s.apps)
        .add(s.sampleIDs)
        .add(s.source)
        .add(s.didSuggest)
        .value();
}

} // namespace velmora

template <> struct std::hash<velmora::SlotSummary> {
    size_t operator()(const velmora::SlotSummary &s) const noexcept { return velmora::qHash(s); }
};
