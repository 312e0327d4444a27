#include "checkin/CheckInAnswerMerge.h"

namespace velmora {

namespace {

bool isNewlineCharacter(QChar c) {
    switch (c.unicode()) {
    case 0x000A: case 0x000B: case 0x000C: case 0x000D:
    case 0x0085: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<QString> mergeCheckInAnswer(const QString &answer, const QString &existingNote) {
    const QString note = existingNote.trimmed();
    if (note.isEmpty())
        return answer;

    const QString canonicalNote = note.normalized(QString::NormalizationForm_C);
    const QString canonicalAnswer = answer.normalized(QString::NormalizationForm_C);
    if (canonicalNote == canonicalAnswer)
        return std::nullopt;
    if (canonicalNote.endsWith(canonicalAnswer)) {
        const qsizetype before = canonicalNote.size() - canonicalAnswer.size() - 1;
        if (before >= 0 && isNewlineCharacter(canonicalNote.at(before)))
            return std::nullopt;
    }
    return note + QLatin1Char('\n') + answer;
}

QString preferNonBlank(const QString &first, const QString &second) {
    if (isBlankText(first) && !isBlankText(second))
        return second;
    return first;
}

} // namespace velmora
