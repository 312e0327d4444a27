#include "core/Iso8601.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
qint64 daysFromCivil(qint64 y, int m, int d) {
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    qint64 year;
    int month;
    int day;
};

Civil civilFromDays(qint64 z) {
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d};
}

bool isLeapYear(qint64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(qint64 y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// Reads exactly `count` ASCII digits at `pos`; advances on success.
std::optional<qint64> readDigits(QStringView text, qsizetype &pos, qsizetype count) {
    if (pos + count > text.size())
        return std::nullopt;
    qint64 value = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    pos += count;
    return value;
}

bool expect(QStringView text, qsizetype &pos, char16_t c) {
    if (pos >= text.size() || text[pos].unicode() != c)
        return false;
    ++pos;
    return true;
}

// Keeps the year within what the reader accepts (nine digits) and away from
// integer overflow.
constexpr double kMaxAbsSeconds = 3.0e16;

} // namespace

QString formatIso8601(Date date) {
    QByteArray text;
    appendIso8601(text, date);
    return QString::fromLatin1(text);
}

void appendIso8601(QByteArray &out, Date date) {
    double seconds = date.secondsSince1970;
    if (!std::isfinite(seconds))
        seconds = 0;
    seconds = std::clamp(seconds, -kMaxAbsSeconds, kMaxAbsSeconds);
    const qint64 whole = static_cast<qint64>(std::floor(seconds));
    qint64 days = whole / 86400;
    qint64 rest = whole % 86400;
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    const Civil c = civilFromDays(days);
    if (c.year < 0 || c.year > 9999)
        out.append(c.year < 0 ? '-' : '+');
    const QByteArray year = QByteArray::number(c.year < 0 ? -c.year : c.year);
    for (qsizetype i = year.size(); i < 4; ++i)
        out.append('0');
    out.append(year);
    const auto two = [&out](int value, char after) {
        const char digits[] = {char('0' + value / 10), char('0' + value % 10), after};
        out.append(digits, 3);
    };
    out.append('-');
    two(c.month, '-');
    two(c.day, 'T');
    two(int(rest / 3600), ':');
    two(int(rest / 60 % 60), ':');
    two(int(rest % 60), 'Z');
}

std::optional<Date> parseIso8601(QStringView text) {
    qsizetype pos = 0;

    // Year: four digits, or a sign and four to nine digits.
    int sign = 1;
    qsizetype yearDigits = 4;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        sign = text[0] == u'-' ? -1 : 1;
        pos = 1;
        yearDigits = 0;
        while (pos + yearDigits < text.size() && text[pos + yearDigits].isDigit()
               && text[pos + yearDigits].unicode() < 128)
            ++yearDigits;
        if (yearDigits < 4 || yearDigits > 9)
            return std::nullopt;
    }
    const auto year = readDigits(text, pos, yearDigits);
    if (!year || !expect(text, pos, u'-'))
        return std::nullopt;
    const auto month = readDigits(text, pos, 2);
    if (!month || !expect(text, pos, u'-'))
        return std::nullopt;
    const auto day = readDigits(text, pos, 2);
    if (!day || !expect(text, pos, u'T'))
        return std::nullopt;
    const auto hour = readDigits(text, pos, 2);
    if (!hour || !expect(text, pos, u':'))
        return std::nullopt;
    const auto minute = readDigits(text, pos, 2);
    if (!minute || !expect(text, pos, u':'))
        return std::nullopt;
    const auto second = readDigits(text, pos, 2);
    if (!second)
        return std::nullopt;

    qint64 offsetSeconds = 0;
    if (expect(text, pos, u'Z')) {
        // UTC
    } else if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        const int offsetSign = text[pos] == u'-' ? -1 : 1;
        ++pos;
        const auto oh = readDigits(text, pos, 2);
        if (!oh || !expect(text, pos, u':'))
            return std::nullopt;
        const auto om = readDigits(text, pos, 2);
        if (!om || *oh > 23 || *om > 59)
            return std::nullopt;
        offsetSeconds = offsetSign * (*oh * 3600 + *om * 60);
    } else {
        return std::nullopt;
    }
    if (pos != text.size())
        return std::nullopt;

    const qint64 y = sign * *year;
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(y, int(*month)))
        return std::nullopt;
    if (*hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;

    const qint64 local = daysFromCivil(y, int(*month), int(*day)) * 86400 + *hour * 3600 + *minute * 60 + *second;
    return Date(static_cast<double>(local - offsetSeconds));
}

} // namespace velmora
