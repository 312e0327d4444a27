#include "scripting/ScriptSlot.h"

#include "core/ActivityKinds.h"
#include "core/TimeTexts.h"
#include "core/UuidText.h"
#include "model/AppModel.h"

#include <QHash>
#include <QStringList>

namespace velmora {

QString ScriptSlot::kindMixText() const {
    QStringList pieces;
    for (const KindShare &share : mix)
        pieces << share.kind + QLatin1Char(' ') + percentText(share.share);
    return pieces.join(QStringLiteral(", "));
}

QString ScriptSlot::id() const { return uuidText(block.id); }

QString ScriptSlot::timeRange() const { return timeRangeLabel(block.start, block.end); }

QList<ScriptSlot> makeScriptSlots(AppModel &model) {
    const Date day = model.selectedDate();
    const QList<StillSample> stills = model.samplesOn(day);
    QHash<QUuid, qsizetype> byID;
    // Filled from the back, so the first still of a repeated id wins.
    for (qsizetype i = stills.size() - 1; i >= 0; --i)
        byID.insert(stills.at(i).id, i);
    const QList<ActualBlock> blocks = model.inferredBlocks(day);
    QList<ScriptSlot> slots;
    slots.reserve(blocks.size());
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const ActualBlock &block = blocks.at(i);
        QList<StillSample> found;
        for (const QUuid &id : block.sampleIDs) {
            const auto it = byID.constFind(id);
            if (it != byID.cend())
                found.append(stills.at(*it));
        }
        slots.append(ScriptSlot{block, kindMix(found), qint64(i), qint64(found.size())});
    }
    return slots;
}

} // namespace velmora
