#pragma once

#include "core/RecordHash.h"
#include "core/SummarySource.h"
#include "platform/Date.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace velmora {

// One block of a day as the replay window and scripting see it. Not stored.
struct ActualBlock {
    QUuid id; // from the slot start and grain, or the stored summary's id
    QString title;
    QString kind;
    QStringList apps; // in order of first appearance
    Date start;
    Date end;
    QList<QUuid> sampleIDs;
    std::optional<QString> note; // a compact duration text, never the slot's note
    SummarySource source = SummarySource::appleIntelligence;

    friend bool operator==(const ActualBlock &, const ActualBlock &) = default;
};

inline size_t qHash(const ActualBlock &b, size_t seed = 0) {
    return RecordHasher(seed)
        .add(b.id)
        .add(b.title)
        .add(b.kind)
        .add(b.apps)
        .add(b.start)
        .add(b.end)
        .add(b.sampleIDs)
        .add(b.note)
        .add(b.source)
        .value();
}

} // namespace velmora

template <> struct std::hash<velmora::ActualBlock> {
    size_t operator()(const velmora::ActualBlock &b) const noexcept { return velmora::qHash(b); }
};
