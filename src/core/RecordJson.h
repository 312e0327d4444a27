#pragma once

#include "core/PrivacyExclusion.h"
#include "core/SlotSummary.h"
#include "core/StillSample.h"
#include "core/SummarySource.h"
#include "core/TapeEvent.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <optional>

namespace velmora {

// JSON forms of the stored records. Keys are the field names. A required key
// that is absent or null, or any value of the wrong form (text for a flag,
// 1.5 or "1" for a whole number, a malformed UUID or date), fails the record;
// an optional key that is absent or null takes its default. Unknown keys are
// ignored.

std::optional<StillSample> stillSampleFromJson(const QJsonValue &value);
// Leaves out summary and kind when they are none; writes every other key.
QJsonObject stillSampleToJson(const StillSample &sample);

// Summaries are only ever read.
std::optional<SlotSummary> slotSummaryFromJson(const QJsonValue &value);
// A string that is none of the raw texts reads as cloud; a non-string fails.
std::optional<SummarySource> summarySourceFromJson(const QJsonValue &value);

std::optional<PrivacyExclusion> privacyExclusionFromJson(const QJsonValue &value);
// Writes all six keys, empty ones included.
QJsonObject privacyExclusionToJson(const PrivacyExclusion &exclusion);

// All seven keys are required; a kind other than the three raw texts fails.
std::optional<TapeEvent> tapeEventFromJson(const QJsonValue &value);
QJsonObject tapeEventToJson(const TapeEvent &event);

// Whole files. A file holds one JSON array of records. Decoding gives nullopt
// when the bytes are not JSON, not an array, or any one element fails, so the
// caller can tell a damaged file (to be kept aside) from an empty one.
// Stills and tape events go through the quick reader of RecordJsonReader.h
// first, with the same outcome; their repeated texts (app names, bundle ids,
// titles) come back as shared copies.
std::optional<QList<StillSample>> decodeStillSamples(const QByteArray &json);
std::optional<QList<SlotSummary>> decodeSlotSummaries(const QByteArray &json);
std::optional<QList<PrivacyExclusion>> decodePrivacyExclusions(const QByteArray &json);
std::optional<QList<TapeEvent>> decodeTapeEvents(const QByteArray &json);

// Indented JSON with the keys of every object sorted; stills and tape events
// are written by RecordArrayWriter in the very same form.
QByteArray encodeStillSamples(const QList<StillSample> &samples);
QByteArray encodePrivacyExclusions(const QList<PrivacyExclusion> &exclusions);
QByteArray encodeTapeEvents(const QList<TapeEvent> &events);

// The shared pieces, for files of other shapes.
std::optional<QJsonArray> parseJsonArray(const QByteArray &json);
QByteArray encodeJsonDocument(const QJsonArray &array);
QByteArray encodeJsonDocument(const QJsonObject &object);

template <typename T, typename Decode>
std::optional<QList<T>> decodeJsonArray(const QByteArray &json, Decode decodeElement) {
    const std::optional<QJsonArray> array = parseJsonArray(json);
    if (!array)
        return std::nullopt;
    QList<T> result;
    result.reserve(array->size());
    for (const QJsonValue &element : *array) {
        std::optional<T> record = decodeElement(element);
        if (!record)
            return std::nullopt;
        result.append(std::move(*record));
    }
    return result;
}

} // namespace velmora
