#pragma once

#include "core/ActualBlock.h"
#include "core/KindShare.h"
#include "platform/Date.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace velmora {

class AppModel;

// One slot of the selected day as a script reads it. Made only by
// makeScriptSlots, from the model's block and the stills found for it.
struct ScriptSlot {
    ActualBlock block;
    QList<KindShare> mix;  // kind mix of the slot's stills, in kindMix order
    qint64 position = 0;   // 0-based index in the day's block list
    qint64 stillCount = 0; // the block's stills that still exist

    QString name() const { return block.title; }
    QString kind() const { return block.kind; }
    // "coding 67%, browsing 33%": each kind with its whole percent (halves
    // away from zero); empty for no stills.
    QString kindMixText() const;
    Date start() const { return block.start; }
    Date end() const { return block.end; }
    qint64 index() const { return position + 1; }
    // Upper-case, hyphenated UUID.
    QString id() const;
    // Start and end time, " – " between them.
    QString timeRange() const;
};

// The slots of the model's selected day, in block order. Built afresh on
// every call (the model caches the day's blocks).
QList<ScriptSlot> makeScriptSlots(AppModel &model);

} // namespace velmora
