#pragma once

#include "core/StillSample.h"
#include "core/TapeEvent.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <utility>

namespace velmora {

// The entries at the start of a damaged JSON file of one array ('[') or one
// object ('{') that are whole: every element (or member) up to the first one
// cut off or broken by stray bytes. Only the nesting, strings and their
// escapes are followed here; whether an entry is sound is left to a decoder.
struct WholeEntries {
    char close = 0;          // ']' or '}'; 0 when the file does not open so
    qsizetype bodyStart = 0; // just past the opening bracket
    QList<std::pair<qsizetype, qsizetype>> ranges; // [start, end) of each entry

    // The file's text up to the end of its first `count` entries, closed.
    QByteArray closedPrefix(QByteArrayView json, qsizetype count) const;
    // The entry `index` alone, opened and closed as the file is.
    QByteArray alone(QByteArrayView json, qsizetype index) const;
};
WholeEntries wholeEntries(QByteArrayView json, char open);

// What a file that failed to decode still holds: the longest run of leading
// whole entries each of which `decode` takes (decode maps the closed text to
// an optional T), or T{} when there is none.
template <typename T, typename Decode>
T salvageEntries(QByteArrayView json, char open, Decode decode) {
    const WholeEntries entries = wholeEntries(json, open);
    if (entries.close == 0 || entries.ranges.isEmpty())
        return T{};
    // Usually the damage is a cut or bytes added at the end.
    if (auto all = decode(entries.closedPrefix(json, entries.ranges.size())))
        return std::move(*all);
    qsizetype sound = 0;
    while (sound < entries.ranges.size() && decode(entries.alone(json, sound)))
        ++sound;
    if (sound == 0)
        return T{};
    auto before = decode(entries.closedPrefix(json, sound));
    return before ? std::move(*before) : T{};
}

// The records of a damaged "samples.json" / "tape.json" before the damage.
QList<StillSample> salvageStillSamples(QByteArrayView json);
QList<TapeEvent> salvageTapeEvents(QByteArrayView json);

} // namespace velmora
