#pragma once

#include "core/KindShare.h"
#include "core/StillSample.h"
#include "core/TapeEvent.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace velmora {

// Activity kinds are plain lower-case texts. Kinds read from stored summaries
// may be any text; every function below accepts any text.
namespace ActivityKind {
inline const QString coding = QStringLiteral("coding");
inline const QString ai = QStringLiteral("ai");
inline const QString browsing = QStringLiteral("browsing");
inline const QString communication = QStringLiteral("communication");
inline const QString reading = QStringLiteral("reading");
inline const QString design = QStringLiteral("design");
inline const QString other = QStringLiteral("other");
} // namespace ActivityKind

// Number of items per kind text. Ordered by key, so walks over it (and the
// order of ties it leaves) are the same on every run.
using KindCounts = QMap<QString, qint64>;

// Tie-break rank, higher wins: coding 6, design 5, ai 4, communication 3,
// reading 2, browsing 1, other and any unknown text 0.
int kindPriority(const QString &kind);

// The kind of an app, from its name alone: a few exact names first, then the
// first keyword (ai, coding, communication, design, reading, browsing rows in
// that order) contained in the lower-cased name, then the Linux apps' keywords
// as whole words of it; "other" when none.
QString kindOfApp(const QString &appName);

// The entry with the highest count, ties to the higher priority; nullopt for
// no entries.
std::optional<std::pair<QString, qint64>> dominantKind(const KindCounts &counts);

// "coding" when coding was seen and coding plus browsing make up at least two
// thirds of total; else the dominant kind, "other" for no counts.
QString slotKind(const KindCounts &counts, qint64 total);

struct SlotKindSummary {
    QString kind;
    QStringList apps; // still apps in order of first appearance, then tape-only apps; one name per appKey
};

// Kind and apps of one slot. Wallpaper-only stills are never counted; the tape
// is counted only when the slot has no visible still.
SlotKindSummary summarizeSlot(const QList<StillSample> &stills, QList<TapeEvent> events);

// Ascending by time; equal times keep their order.
void sortByTime(QList<StillSample> &stills);
void sortByTime(QList<TapeEvent> &events);

// One share per entry, count / total, unsorted.
QList<KindShare> kindShares(const KindCounts &counts, qint64 total);
// Count descending, then priority descending; full ties keep their order.
void sortKindShares(QList<KindShare> &shares);
// Kinds counted as given (no trimming or lower-casing), shares of the list's length.
QList<KindShare> kindMixOfKinds(const QStringList &kinds);
// The mix of the stills that are not wallpaper-only, by their app's kind.
QList<KindShare> kindMix(const QList<StillSample> &stills);

// Display names: "AI", "Web", "Other" for a blank kind, else capitalised word
// by word in the user's locale ("Coding"). The short form says "Comms".
QString kindLabel(const QString &kind);
QString shortKindLabel(const QString &kind);

// The kind's fixed sRGB colour; any kind without one takes the grey of "other".
QColor kindColor(const QString &kind);

// fraction × 100 rounded half away from zero, then "%": 0.125 → "13%".
QString percentText(double fraction);

// First letter of each whitespace-delimited word upper-cased, the rest
// lower-cased, both by the user's locale ("coding" gives "Coding").
QString capitalizedWords(const QString &text);

} // namespace velmora
