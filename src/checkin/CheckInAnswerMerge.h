#pragma once

#include <QString>
#include <optional>

namespace velmora {

// The note a check-in answer leaves in a slot whose note is `existingNote`,
// or none when the note must stay as it is because it already is, or already
// ends with, this answer. The existing note is trimmed before the answer is
// appended on a line of its own; the answer itself is taken as given.
// Texts are compared in canonical (NFC) form.
std::optional<QString> mergeCheckInAnswer(const QString &answer, const QString &existingNote);

// `first`, unless it is blank and `second` is not. Returned untrimmed.
QString preferNonBlank(const QString &first, const QString &second);

// Empty after trimming whitespace and newlines at both ends.
inline bool isBlankText(const QString &text) { return text.trimmed().isEmpty(); }

} // namespace velmora
