#pragma once

#include "platform/Date.h"

#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <optional>

namespace velmora {

// A slot is named by the start of its day and its own start, each in whole
// seconds since 1970 (truncated towards zero), joined by "-": the key of the
// slot notes and of the check-in bookkeeping.

// The key of the day's start in `zone` and `slotStart` as given (not rounded).
QString slotKey(Date day, Date slotStart, const QTimeZone &zone);

// Every key a slot's note may be stored under, primary key first:
// the rounded key, the unrounded key, then — only when Europe/Lisbon exists
// and differs from appTimeZone() — the same two computed in Europe/Lisbon,
// which older notes were written in. Duplicates are dropped, first kept.
QStringList candidateSlotKeys(Date day, Date slotStart, int grainMinutes);

// The numbers of a key; none when the key cannot be read.
std::optional<qint64> slotKeyDayEpoch(const QString &key);
std::optional<qint64> slotKeySlotEpoch(const QString &key);

} // namespace velmora
