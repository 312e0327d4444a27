#pragma once

#include "core/RecordHash.h"
#include "core/StillFileName.h"
#include "platform/Date.h"

#include <QSharedData>
#include <QString>
#include <QUuid>
#include <optional>

namespace velmora {

// One captured still and what was in front when it was taken. The field names
// are the keys of its JSON object in "samples.json".
//
// A month of records is held in memory, so a record keeps little of its own:
// a file name that begins with a still's time stamp is held as a StillName,
// and the texts few records carry (summary, kind, a name of another form)
// sit in one block that records without them do not have.
struct StillSample {
    // Revision that, together with didVisionSummarize == true, marks a file in
    // the current encoding (at most 1280 px wide, JPEG quality 0.62).
    static constexpr qint64 currentSummaryRevision = 15;

    QUuid id;
    Date capturedAt;
    QString appName;
    QString bundleID;
    QString windowTitle;
    qint64 summaryRevision = 0;
    bool didVisionSummarize = false;
    bool isWallpaperOnly = false;

    // The bare name inside the stills folder.
    QString fileName() const;
    void setFileName(const QString &name);
    // Whether the record holds its file name as text of its own.
    bool holdsOwnFileName() const { return m_rare && !m_rare->fileName.isEmpty(); }

    // Carried from the file, never produced.
    const std::optional<QString> &summary() const;
    void setSummary(std::optional<QString> text);
    const std::optional<QString> &kind() const;
    void setKind(std::optional<QString> text);

    bool hasCurrentEncodingMark() const {
        return didVisionSummarize && summaryRevision == currentSummaryRevision;
    }

    // Takes `like`'s copies of the texts this record holds equal ones of: a
    // day's stills mostly repeat the app and window of the one before.
    void shareEqualTexts(const StillSample &like);

    friend bool operator==(const StillSample &a, const StillSample &b);

private:
    struct Rare : QSharedData {
        std::optional<QString> summary;
        std::optional<QString> kind;
        QString fileName; // a name stillFileName did not make

        bool operator==(const Rare &other) const {
            return summary == other.summary && kind == other.kind && fileName == other.fileName;
        }
    };
    friend class StillNameSet;
    Rare &rare();
    void setRareText(std::optional<QString> Rare::*field, std::optional<QString> text);
    void dropEmptyRare();

    StillName m_name; // none: the name is m_rare's (or there is none)
    QSharedDataPointer<Rare> m_rare;
};

inline size_t qHash(const StillSample &s, size_t seed = 0) {
    return RecordHasher(seed)
        .add(s.id)
        .add(s.capturedAt)
        .add(s.appName)
        .add(s.bundleID)
        .add(s.windowTitle)
        .add(s.fileName())
        .add(s.summary())
        .add(s.kind())
        .add(s.didVisionSummarize)
        .add(s.summaryRevision)
        .add(s.isWallpaperOnly)
        .value();
}

} // namespace velmora

// Moved by its bytes (every member is): the month of records grows in place
// when a still is appended, instead of being copied element by element.
Q_DECLARE_TYPEINFO(velmora::StillSample, Q_RELOCATABLE_TYPE);

template <> struct std::hash<velmora::StillSample> {
    size_t operator()(const velmora::StillSample &s) const noexcept { return velmora::qHash(s); }
};
