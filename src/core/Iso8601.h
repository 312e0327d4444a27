#pragma once

#include "platform/Date.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace velmora {

// The one date form of the JSON files: UTC with whole seconds and a trailing
// "Z", e.g. 2025-01-31T09:05:00Z. A fraction of a second is dropped (towards
// the past, also before 1970), never rounded. Years outside 0000...9999 are
// written with a sign and at least four digits so they read back.
QString formatIso8601(Date date);
// The same text appended to `out` as ASCII, for writers that build bytes.
void appendIso8601(QByteArray &out, Date date);

// Strict reader of that form: "YYYY-MM-DDTHH:MM:SS" then "Z" or "+hh:mm" /
// "-hh:mm" (converted to UTC). The "T" is required, fractions of a second are
// refused, and every field must be a real calendar value (no Feb 30, no hour
// 24, no second 60). Anything else gives nullopt.
std::optional<Date> parseIso8601(QStringView text);

} // namespace velmora
