#pragma once

#include "core/RecordHash.h"
#include "platform/Date.h"

#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <optional>

namespace velmora {

// What an accessibility-tape event records.
enum class TapeEventKind { frontmost, focus, menu };

inline QString rawValue(TapeEventKind k) {
    switch (k) {
    case TapeEventKind::frontmost: return QStringLiteral("frontmost");
    case TapeEventKind::focus: return QStringLiteral("focus");
    case TapeEventKind::menu: return QStringLiteral("menu");
    }
    return {};
}

// Exact, case-sensitive match of a raw text; anything else is no case.
inline std::optional<TapeEventKind> tapeEventKindFromRawValue(QStringView raw) {
    for (TapeEventKind k : {TapeEventKind::frontmost, TapeEventKind::focus, TapeEventKind::menu}) {
        if (raw == rawValue(k))
            return k;
    }
    return std::nullopt;
}

inline size_t qHash(TapeEventKind k, size_t seed = 0) { return ::qHash(rawValue(k), seed); }

// One accessibility-tape event. The field names are the keys of its JSON object
// in "tape.json"; all seven are required when reading.
struct TapeEvent {
    QUuid id;
    Date at;
    TapeEventKind kind = TapeEventKind::frontmost;
    QString appName;
    QString bundleID; // "" when the app has none
    QString role;     // "" for frontmost events
    QString title;    // "" for frontmost events

    friend bool operator==(const TapeEvent &, const TapeEvent &) = default;
};

inline size_t qHash(const TapeEvent &e, size_t seed = 0) {
    return RecordHasher(seed)
        .add(e.id)
        .add(e.at)
        .add(e.kind)
        .add(e.appName)
        .add(e.bundleID)
        .add(e.role)
        .add(e.title)
        .value();
}

} // namespace velmora

// Moved by its bytes: a month of events grows in place instead of being
// copied element by element.
Q_DECLARE_TYPEINFO(velmora::TapeEvent, Q_RELOCATABLE_TYPE);

template <> struct std::hash<velmora::TapeEventKind> {
    size_t operator()(velmora::TapeEventKind k) const noexcept { return velmora::qHash(k); }
};
template <> struct std::hash<velmora::TapeEvent> {
    size_t operator()(const velmora::TapeEvent &e) const noexcept { return velmora::qHash(e); }
};
