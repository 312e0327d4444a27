#include "core/TimeTexts.h"

#include "core/DayCalendar.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora {

namespace {

// Halves away from zero. Durations come from date differences and still
// counts; anything not finite reads as zero rather than overflowing.
qint64 roundedWhole(double value) {
    if (!std::isfinite(value))
        return 0;
    constexpr double limit = 9.0e18;
    return std::llround(std::clamp(value, -limit, limit));
}

// One token of a Qt time format: a field ("h", "mm", "AP", …) or literal text.
struct FormatToken {
    QString text;
    bool isField = false;
};

std::vector<FormatToken> splitTimeFormat(const QString &format) {
    std::vector<FormatToken> tokens;
    auto addLiteral = [&](QStringView text) {
        if (!tokens.empty() && !tokens.back().isField)
            tokens.back().text += text;
        else
            tokens.push_back({text.toString(), false});
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') {
            // Quoted literal; '' stands for one quote.
            qsizetype j = i + 1;
            QString literal;
            while (j < format.size()) {
                if (format[j] == u'\'') {
                    if (j + 1 < format.size() && format[j + 1] == u'\'') {
                        literal += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                literal += format[j++];
            }
            if (j == i + 1 && j < format.size())
                literal = QStringLiteral("'");
            addLiteral(literal);
            i = j + 1;
            continue;
        }
        if (c == u'a' || c == u'A') {
            const qsizetype len = (i + 1 < format.size() && (format[i + 1] == u'p' || format[i + 1] == u'P')) ? 2 : 1;
            tokens.push_back({QStringLiteral("AP"), true});
            i += len;
            continue;
        }
        if (QStringView(u"hHmsztdMy").contains(c)) {
            qsizetype j = i;
            while (j < format.size() && format[j] == c)
                ++j;
            tokens.push_back({format.mid(i, j - i), true});
            i = j;
            continue;
        }
        // Every other unquoted ASCII letter is a field too (a day period "B",
        // an era, a zone...): copying it as text would put "B" in the label.
        if (c.isLetter() && c.unicode() < 0x80) {
            qsizetype j = i;
            while (j < format.size() && format[j] == c)
                ++j;
            tokens.push_back({format.mid(i, j - i), true});
            i = j;
            continue;
        }
        addLiteral(QStringView(&format.constData()[i], 1));
        ++i;
    }
    return tokens;
}

// The locale's short time format reduced to hour and minute (and, when
// asked, its AM/PM marker): seconds, zone and any date fields go, each with
// the separator that led up to it (or followed it, when it came first).
struct HourMinuteFormat {
    std::vector<FormatToken> tokens;
    bool twelveHour = false;
};

HourMinuteFormat hourMinuteFormat(const QLocale &locale, bool keepMarker) {
    HourMinuteFormat result;
    std::vector<FormatToken> tokens = splitTimeFormat(locale.timeFormat(QLocale::ShortFormat));
    for (const FormatToken &token : tokens) {
        if (token.isField && token.text == u"AP")
            result.twelveHour = true;
    }
    auto keep = [keepMarker](const FormatToken &token) {
        return !token.isField || token.text.startsWith(u'h') || token.text.startsWith(u'H')
               || token.text.startsWith(u'm') || (keepMarker && token.text == u"AP");
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].isField || keep(tokens[i])) {
            result.tokens.push_back(tokens[i]);
            continue;
        }
        if (!result.tokens.empty() && !result.tokens.back().isField)
            result.tokens.pop_back();
        else if (result.tokens.empty() && i + 1 < tokens.size() && !tokens[i + 1].isField)
            ++i;
    }
    bool hasHour = false;
    bool hasMinute = false;
    for (const FormatToken &token : result.tokens) {
        hasHour = hasHour || (token.isField && token.text.front().toLower() == u'h');
        hasMinute = hasMinute || (token.isField && token.text.front() == u'm');
    }
    if (!hasHour || !hasMinute)
        result.tokens = {{QStringLiteral("HH"), true}, {QStringLiteral(":"), false}, {QStringLiteral("mm"), true}};
    return result;
}

QString localeNumber(const QLocale &locale, int value, bool twoDigits) {
    QString text = locale.toString(value);
    if (twoDigits && value < 10)
        text.prepend(locale.zeroDigit());
    return text;
}

QString plural(qint64 count, const char *unit) {
    return QString::number(count) + u' ' + QLatin1String(unit) + (count == 1 ? QString() : QStringLiteral("s"));
}

QString hourMinuteText(Date date, bool withMarker) {
    const QTime time = appCalendar().wallTime(date).time;
    const QLocale locale;
    const HourMinuteFormat format = hourMinuteFormat(locale, withMarker);
    QString text;
    for (const FormatToken &token : format.tokens) {
        if (!token.isField) {
            text += token.text;
            continue;
        }
        const bool twoDigits = token.text.size() >= 2;
        if (token.text == u"AP") {
            text += time.hour() < 12 ? locale.amText() : locale.pmText();
        } else if (token.text.front() == u'm') {
            text += localeNumber(locale, time.minute(), twoDigits);
        } else {
            int hour = time.hour();
            // 'h' follows the locale's 12-hour clock; the marker itself is left out.
            if (token.text.front() == u'h' && format.twelveHour)
                hour = hour % 12 == 0 ? 12 : hour % 12;
            text += localeNumber(locale, hour, twoDigits);
        }
    }
    return text;
}

} // namespace

QString timeLabel(Date date) { return hourMinuteText(date, false); }

QString shortTimeText(Date date) { return hourMinuteText(date, true); }

QString timeRangeLabel(Date start, Date end) {
    return timeLabel(start) + QStringLiteral(" \u2013 ") + timeLabel(end);
}

QString hourLabel(int hour) {
    return hourLabel(hour, Date::fromQDateTime(QDateTime::currentDateTimeUtc()));
}

QString hourLabel(int hour, Date now) {
    const DayCalendar calendar = appCalendar();
    const Date today = calendar.startOfDay(now);
    const int dayOffset = hour / 24;
    int hourOfDay = hour % 24;
    if (hourOfDay < 0)
        hourOfDay += 24;
    const Date base = (hour >= 24 || hour <= -24) ? calendar.dateByAddingDays(dayOffset, today).value_or(today)
                                                  : today;
    const Date moment = calendar.dateBySettingTime(hourOfDay, 0, 0, base).value_or(base);
    const QTime shown = calendar.wallTime(moment).time;
    QString text = QLocale(QStringLiteral("en_US")).toString(QTime(shown.hour(), 0), QStringLiteral("h AP"));
    text.remove(u' ');
    return text.toLower();
}

QString longDayTitle(Date date) {
    const QDate day = appCalendar().wallDate(date);
    return DayCalendar::locale().toString(day, QStringLiteral("dddd d MMMM"));
}

DurationParts durationParts(double seconds) {
    const qint64 n = roundedWhole(seconds);
    if (n <= 0)
        return DurationParts::zero();
    if (n < 60)
        return DurationParts::seconds(n);
    if (n <= 3599)
        return DurationParts::minutes(n / 60, n % 60);
    // Seconds past the hour round into the minutes.
    const qint64 totalMinutes = roundedWhole(double(n) / 60.0);
    return DurationParts::hours(totalMinutes / 60, totalMinutes % 60);
}

QString compactDuration(double seconds) {
    const qint64 n = roundedWhole(seconds);
    const qint64 s = n < 1 ? 0 : n;
    if (n >= 3600) {
        const qint64 minutes = (s % 3600) / 60;
        if (minutes != 0)
            return QStringLiteral("%1h %2m").arg(s / 3600).arg(minutes);
        return QStringLiteral("%1h").arg(s / 3600);
    }
    if (s < 60)
        return QStringLiteral("%1s").arg(s);
    if (s % 60 != 0)
        return QStringLiteral("%1m %2s").arg(s / 60).arg(s % 60);
    return QStringLiteral("%1m").arg(s / 60);
}

QString approximateDuration(double seconds) {
    const DurationParts parts = durationParts(seconds);
    switch (parts.kind) {
    case DurationParts::Case::zero:
        return QStringLiteral("≈0m");
    case DurationParts::Case::seconds:
        return QStringLiteral("≈%1s").arg(parts.major);
    case DurationParts::Case::minutes:
        if (parts.minor != 0)
            return QStringLiteral("≈%1m%2s").arg(parts.major).arg(parts.minor);
        return QStringLiteral("≈%1m").arg(parts.major);
    case DurationParts::Case::hours:
        if (parts.minor != 0)
            return QStringLiteral("≈%1h%2m").arg(parts.major).arg(parts.minor, 2, 10, QLatin1Char('0'));
        return QStringLiteral("≈%1h").arg(parts.major);
    }
    return {};
}

QString aboutDuration(double seconds) {
    const DurationParts parts = durationParts(seconds);
    const QString about = QStringLiteral("about ");
    switch (parts.kind) {
    case DurationParts::Case::zero:
        return QStringLiteral("about 0 minutes");
    case DurationParts::Case::seconds:
        return about + plural(parts.major, "second");
    case DurationParts::Case::minutes:
        return about + plural(parts.major, "minute")
               + (parts.minor >= 1 ? u' ' + plural(parts.minor, "second") : QString());
    case DurationParts::Case::hours:
        return about + plural(parts.major, "hour")
               + (parts.minor >= 1 ? u' ' + plural(parts.minor, "minute") : QString());
    }
    return {};
}

QString stillEstimateText(double secondsPerStill) {
    const qint64 n = roundedWhole(secondsPerStill);
    return QStringLiteral("Estimate: one still ≈ %1s. Breaks aren't included.").arg(n < 1 ? 0 : n);
}

} // namespace velmora
