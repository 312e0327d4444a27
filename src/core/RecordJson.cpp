#include "core/RecordJson.h"

#include "core/Iso8601.h"
#include "core/RecordJsonReader.h"
#include "core/RecordJsonWriter.h"
#include "core/UuidText.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

namespace velmora {

namespace {

// Reads typed values out of one JSON object and remembers whether any read
// failed, so a decoder can read every field and check once at the end.
class FieldReader {
public:
    explicit FieldReader(const QJsonObject &object) : m_object(object) {}

    bool ok() const { return m_ok; }

    QString text(const char *key) { return required<QString>(key, &FieldReader::asText); }
    std::optional<QString> optionalText(const char *key) { return optional<QString>(key, &FieldReader::asText); }
    QString text(const char *key, const QString &fallback) {
        return optionalText(key).value_or(fallback);
    }

    bool flag(const char *key, bool fallback) {
        return optional<bool>(key, &FieldReader::asFlag).value_or(fallback);
    }

    qint64 wholeNumber(const char *key) { return required<qint64>(key, &FieldReader::asWholeNumber); }
    qint64 wholeNumber(const char *key, qint64 fallback) {
        return optional<qint64>(key, &FieldReader::asWholeNumber).value_or(fallback);
    }

    QUuid uuid(const char *key) { return required<QUuid>(key, &FieldReader::asUuid); }
    Date date(const char *key) { return required<Date>(key, &FieldReader::asDate); }

    QStringList textList(const char *key) { return required<QStringList>(key, &FieldReader::asTextList); }
    QStringList textList(const char *key, const QStringList &fallback) {
        return optional<QStringList>(key, &FieldReader::asTextList).value_or(fallback);
    }
    QList<QUuid> uuidList(const char *key) { return required<QList<QUuid>>(key, &FieldReader::asUuidList); }

    template <typename T>
    T required(const char *key, std::optional<T> (*convert)(const QJsonValue &)) {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull()) {
            m_ok = false;
            return T{};
        }
        std::optional<T> result = convert(v);
        if (!result) {
            m_ok = false;
            return T{};
        }
        return *result;
    }

    template <typename T>
    std::optional<T> optional(const char *key, std::optional<T> (*convert)(const QJsonValue &)) {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        std::optional<T> result = convert(v);
        if (!result)
            m_ok = false;
        return result;
    }

    static std::optional<QString> asText(const QJsonValue &v) {
        if (!v.isString())
            return std::nullopt;
        return v.toString();
    }

    static std::optional<bool> asFlag(const QJsonValue &v) {
        if (!v.isBool())
            return std::nullopt;
        return v.toBool();
    }

    static std::optional<qint64> asWholeNumber(const QJsonValue &v) {
        if (!v.isDouble())
            return std::nullopt;
        // toInteger answers its fallback for fractions and out-of-range
        // values; two different fallbacks tell those apart from a real value.
        const qint64 a = v.toInteger(0);
        const qint64 b = v.toInteger(1);
        if (a != b)
            return std::nullopt;
        return a;
    }

    static std::optional<QUuid> asUuid(const QJsonValue &v) {
        if (!v.isString())
            return std::nullopt;
        return parseUuidText(v.toString());
    }

    static std::optional<Date> asDate(const QJsonValue &v) {
        if (!v.isString())
            return std::nullopt;
        return parseIso8601(v.toString());
    }

    static std::optional<QStringList> asTextList(const QJsonValue &v) {
        if (!v.isArray())
            return std::nullopt;
        QStringList out;
        for (const QJsonValue &e : v.toArray()) {
            if (!e.isString())
                return std::nullopt;
            out.append(e.toString());
        }
        return out;
    }

    static std::optional<QList<QUuid>> asUuidList(const QJsonValue &v) {
        if (!v.isArray())
            return std::nullopt;
        QList<QUuid> out;
        for (const QJsonValue &e : v.toArray()) {
            std::optional<QUuid> id = asUuid(e);
            if (!id)
                return std::nullopt;
            out.append(*id);
        }
        return out;
    }

private:
    const QJsonObject &m_object;
    bool m_ok = true;
};

QJsonArray textArray(const QStringList &list) {
    QJsonArray out;
    for (const QString &s : list)
        out.append(s);
    return out;
}

template <typename T, typename Encode>
QByteArray encodeArray(const QList<T> &records, Encode encode) {
    QJsonArray array;
    for (const T &r : records)
        array.append(encode(r));
    return encodeJsonDocument(array);
}

template <typename T>
QByteArray writeArray(const QList<T> &records) {
    RecordArrayWriter writer;
    for (const T &r : records)
        writer.append(r);
    writer.finish();
    return writer.takeBytes();
}

// A month of stills repeats each app's name, bundle id and window titles
// thousands of times; keeping one shared copy of each text keeps the loaded
// records small.
class SharedTexts {
public:
    void share(QString &text) {
        const auto it = m_texts.constFind(text);
        if (it != m_texts.constEnd())
            text = *it;
        else
            m_texts.insert(text);
    }
    void share(std::optional<QString> &text) {
        if (text)
            share(*text);
    }

private:
    QSet<QString> m_texts;
};

void shareRepeatedTexts(QList<StillSample> &samples) {
    SharedTexts texts;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        StillSample &s = samples[i];
        texts.share(s.appName);
        texts.share(s.bundleID);
        texts.share(s.windowTitle);
        // A kind runs on from record to record.
        if (i > 0)
            s.shareEqualTexts(samples.at(i - 1));
    }
}

void shareRepeatedTexts(QList<TapeEvent> &events) {
    SharedTexts texts;
    for (TapeEvent &e : events) {
        texts.share(e.appName);
        texts.share(e.bundleID);
        texts.share(e.role);
        texts.share(e.title);
    }
}

} // namespace

std::optional<StillSample> stillSampleFromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    FieldReader in(object);
    StillSample s;
    s.id = in.uuid("id");
    s.capturedAt = in.date("capturedAt");
    s.appName = in.text("appName");
    s.bundleID = in.text("bundleID");
    s.windowTitle = in.text("windowTitle");
    s.setFileName(in.text("fileName"));
    s.setSummary(in.optionalText("summary"));
    s.setKind(in.optionalText("kind"));
    s.didVisionSummarize = in.flag("didVisionSummarize", false);
    s.summaryRevision = in.wholeNumber("summaryRevision", 0);
    s.isWallpaperOnly = in.flag("isWallpaperOnly", false);
    if (!in.ok())
        return std::nullopt;
    return s;
}

QJsonObject stillSampleToJson(const StillSample &s) {
    QJsonObject o;
    o.insert(QStringLiteral("id"), uuidText(s.id));
    o.insert(QStringLiteral("capturedAt"), formatIso8601(s.capturedAt));
    o.insert(QStringLiteral("appName"), s.appName);
    o.insert(QStringLiteral("bundleID"), s.bundleID);
    o.insert(QStringLiteral("windowTitle"), s.windowTitle);
    o.insert(QStringLiteral("fileName"), s.fileName());
    if (s.summary())
        o.insert(QStringLiteral("summary"), *s.summary());
    if (s.kind())
        o.insert(QStringLiteral("kind"), *s.kind());
    o.insert(QStringLiteral("didVisionSummarize"), s.didVisionSummarize);
    o.insert(QStringLiteral("summaryRevision"), s.summaryRevision);
    o.insert(QStringLiteral("isWallpaperOnly"), s.isWallpaperOnly);
    return o;
}

std::optional<SummarySource> summarySourceFromJson(const QJsonValue &value) {
    if (!value.isString())
        return std::nullopt;
    return summarySourceFromRawValue(value.toString()).value_or(SummarySource::cloud);
}

std::optional<SlotSummary> slotSummaryFromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    FieldReader in(object);
    SlotSummary s;
    s.id = in.uuid("id");
    s.start = in.date("start");
    s.end = in.date("end");
    s.grainMinutes = in.wholeNumber("grainMinutes");
    s.did = in.text("did");
    s.kind = in.text("kind");
    s.note = in.text("note");
    s.apps = in.textList("apps");
    s.sampleIDs = in.uuidList("sampleIDs");
    s.source = in.optional<SummarySource>("source", &summarySourceFromJson)
                   .value_or(SummarySource::appleIntelligence);
    s.didSuggest = in.flag("didSuggest", false);
    if (!in.ok())
        return std::nullopt;
    return s;
}

std::optional<PrivacyExclusion> privacyExclusionFromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    FieldReader in(object);
    PrivacyExclusion e;
    e.id = in.uuid("id");
    e.appName = in.text("appName");
    e.bundleID = in.text("bundleID");
    e.windowTitle = in.text("windowTitle", QString());
    e.bundleNeedles = in.textList("bundleNeedles", {});
    e.nameNeedles = in.textList("nameNeedles", {});
    if (!in.ok())
        return std::nullopt;
    return e;
}

QJsonObject privacyExclusionToJson(const PrivacyExclusion &e) {
    QJsonObject o;
    o.insert(QStringLiteral("id"), uuidText(e.id));
    o.insert(QStringLiteral("appName"), e.appName);
    o.insert(QStringLiteral("bundleID"), e.bundleID);
    o.insert(QStringLiteral("windowTitle"), e.windowTitle);
    o.insert(QStringLiteral("bundleNeedles"), textArray(e.bundleNeedles));
    o.insert(QStringLiteral("nameNeedles"), textArray(e.nameNeedles));
    return o;
}

std::optional<TapeEvent> tapeEventFromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    FieldReader in(object);
    TapeEvent e;
    e.id = in.uuid("id");
    e.at = in.date("at");
    e.kind = in.required<TapeEventKind>("kind", [](const QJsonValue &v) -> std::optional<TapeEventKind> {
        if (!v.isString())
            return std::nullopt;
        return tapeEventKindFromRawValue(v.toString());
    });
    e.appName = in.text("appName");
    e.bundleID = in.text("bundleID");
    e.role = in.text("role");
    e.title = in.text("title");
    if (!in.ok())
        return std::nullopt;
    return e;
}

QJsonObject tapeEventToJson(const TapeEvent &e) {
    QJsonObject o;
    o.insert(QStringLiteral("id"), uuidText(e.id));
    o.insert(QStringLiteral("at"), formatIso8601(e.at));
    o.insert(QStringLiteral("kind"), rawValue(e.kind));
    o.insert(QStringLiteral("appName"), e.appName);
    o.insert(QStringLiteral("bundleID"), e.bundleID);
    o.insert(QStringLiteral("role"), e.role);
    o.insert(QStringLiteral("title"), e.title);
    return o;
}

std::optional<QJsonArray> parseJsonArray(const QByteArray &json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    return doc.array();
}

QByteArray encodeJsonDocument(const QJsonArray &array) { return QJsonDocument(array).toJson(QJsonDocument::Indented); }

QByteArray encodeJsonDocument(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<QList<StillSample>> decodeStillSamples(const QByteArray &json) {
    // The quick reader shares repeated texts as it reads.
    if (std::optional<QList<StillSample>> samples = readStillSamplesQuickly(json))
        return samples;
    std::optional<QList<StillSample>> samples = decodeJsonArray<StillSample>(json, &stillSampleFromJson);
    if (samples)
        shareRepeatedTexts(*samples);
    return samples;
}

std::optional<QList<SlotSummary>> decodeSlotSummaries(const QByteArray &json) {
    return decodeJsonArray<SlotSummary>(json, &slotSummaryFromJson);
}

std::optional<QList<PrivacyExclusion>> decodePrivacyExclusions(const QByteArray &json) {
    return decodeJsonArray<PrivacyExclusion>(json, &privacyExclusionFromJson);
}

std::optional<QList<TapeEvent>> decodeTapeEvents(const QByteArray &json) {
    if (std::optional<QList<TapeEvent>> events = readTapeEventsQuickly(json))
        return events;
    std::optional<QList<TapeEvent>> events = decodeJsonArray<TapeEvent>(json, &tapeEventFromJson);
    if (events)
        shareRepeatedTexts(*events);
    return events;
}

QByteArray encodeStillSamples(const QList<StillSample> &samples) { return writeArray(samples); }

QByteArray encodePrivacyExclusions(const QList<PrivacyExclusion> &exclusions) {
    return encodeArray(exclusions, &privacyExclusionToJson);
}

QByteArray encodeTapeEvents(const QList<TapeEvent> &events) { return writeArray(events); }

} // namespace velmora
