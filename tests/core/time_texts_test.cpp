#include "core/TimeTexts.h"
#include "core/TimeZoneOverride.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

Date utc(const char *iso) {
    return Date::fromQDateTime(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate));
}

// Sets the user's locale for one test and puts the previous one back.
class DefaultLocale {
public:
    explicit DefaultLocale(const char *name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    ~DefaultLocale() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

} // namespace

TEST(TimeTexts, Durations) {
    struct Case {
        double seconds;
        const char *compact;
        const char *approximate;
        const char *about;
    };
    const Case cases[] = {
        {0, "0s", "≈0m", "about 0 minutes"},
        {-10, "0s", "≈0m", "about 0 minutes"},
        {0.4, "0s", "≈0m", "about 0 minutes"},
        {0.5, "1s", "≈1s", "about 1 second"},
        {1, "1s", "≈1s", "about 1 second"},
        {45, "45s", "≈45s", "about 45 seconds"},
        {59.5, "1m", "≈1m", "about 1 minute"},
        {60, "1m", "≈1m", "about 1 minute"},
        {61, "1m 1s", "≈1m1s", "about 1 minute 1 second"},
        {120, "2m", "≈2m", "about 2 minutes"},
        {200, "3m 20s", "≈3m20s", "about 3 minutes 20 seconds"},
        {3599.5, "1h", "≈1h", "about 1 hour"},
        {3600, "1h", "≈1h", "about 1 hour"},
        {3629, "1h", "≈1h", "about 1 hour"},
        {3630, "1h", "≈1h01m", "about 1 hour 1 minute"},
        {3659, "1h", "≈1h01m", "about 1 hour 1 minute"},
        {3900, "1h 5m", "≈1h05m", "about 1 hour 5 minutes"},
        {7200, "2h", "≈2h", "about 2 hours"},
        {7260, "2h 1m", "≈2h01m", "about 2 hours 1 minute"},
        {36000 + 45 * 60, "10h 45m", "≈10h45m", "about 10 hours 45 minutes"},
        {qQNaN(), "0s", "≈0m", "about 0 minutes"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(compactDuration(c.seconds).toStdString(), c.compact) << c.seconds;
        EXPECT_EQ(approximateDuration(c.seconds).toStdString(), c.approximate) << c.seconds;
        EXPECT_EQ(aboutDuration(c.seconds).toStdString(), c.about) << c.seconds;
    }
    EXPECT_EQ(durationParts(3629), DurationParts::hours(1, 0));
    EXPECT_EQ(durationParts(3630), DurationParts::hours(1, 1));
    EXPECT_EQ(durationParts(3599), DurationParts::minutes(59, 59));
    EXPECT_EQ(durationParts(0.49), DurationParts::zero());
}

TEST(TimeTexts, StillEstimate) {
    EXPECT_EQ(stillEstimateText(30).toStdString(), "Estimate: one still ≈ 30s. Breaks aren't included.");
    EXPECT_EQ(stillEstimateText(0.2).toStdString(), "Estimate: one still ≈ 0s. Breaks aren't included.");
    EXPECT_EQ(stillEstimateText(29.5).toStdString(), "Estimate: one still ≈ 30s. Breaks aren't included.");
}

// Hour and minute in the user's locale, in the app's zone, never with a marker.
TEST(TimeTexts, TimeLabelFollowsLocaleAndZone) {
    TimeZoneOverride scope(QTimeZone("America/New_York"));
    const Date morning = utc("2024-07-01T13:05:00Z");   // 09:05 EDT
    const Date afternoon = utc("2024-07-01T19:40:00Z"); // 15:40 EDT
    const Date midnight = utc("2024-07-01T04:00:00Z");  // 00:00 EDT
    struct Case {
        const char *locale;
        const char *morning;
        const char *afternoon;
        const char *midnight;
    };
    const Case cases[] = {
        {"en_US", "9:05", "3:40", "12:00"}, {"en_GB", "09:05", "15:40", "00:00"},
        {"ko_KR", "9:05", "3:40", "12:00"}, // marker before the time
        {"fi_FI", "9.05", "15.40", "0.00"}, {"C", "09:05", "15:40", "00:00"}, // C carries seconds
    };
    for (const Case &c : cases) {
        DefaultLocale locale(c.locale);
        EXPECT_EQ(timeLabel(morning).toStdString(), c.morning) << c.locale;
        EXPECT_EQ(timeLabel(afternoon).toStdString(), c.afternoon) << c.locale;
        EXPECT_EQ(timeLabel(midnight).toStdString(), c.midnight) << c.locale;
    }
    DefaultLocale locale("en_GB");
    EXPECT_EQ(timeRangeLabel(morning, afternoon).toStdString(), "09:05 – 15:40");
}

// A time told alone reads as the locale's short style has it, marker and all,
// but never with seconds.
TEST(TimeTexts, ShortTimeTextKeepsTheLocalesMarker) {
    TimeZoneOverride scope(QTimeZone("America/New_York"));
    const Date morning = utc("2024-07-01T13:05:00Z");   // 09:05 EDT
    const Date afternoon = utc("2024-07-01T19:40:30Z"); // 15:40:30 EDT
    struct Case {
        const char *locale;
        const char *morning;
        const char *afternoon;
    };
    const Case cases[] = {
        {"en_US", "9:05 AM", "3:40 PM"}, {"en_GB", "09:05", "15:40"},
        {"ko_KR", "오전 9:05", "오후 3:40"}, // marker before the time
        {"C", "09:05", "15:40"},               // its short form carries seconds
    };
    for (const Case &c : cases) {
        DefaultLocale locale(c.locale);
        EXPECT_EQ(shortTimeText(morning).toStdString(), c.morning) << c.locale;
        EXPECT_EQ(shortTimeText(afternoon).toStdString(), c.afternoon) << c.locale;
    }
}

// No locale's label carries a day period: what is left once the digits go is
// the same at every hour of the day, holds neither the AM nor the PM text, and
// holds no ASCII letter the format did not quote (a field letter such as the
// day period "B" copied as text).
TEST(TimeTexts, TimeLabelKeepsNoPeriodMarkerInAnyLocale) {
    TimeZoneOverride scope(QTimeZone("UTC"));
    const char *times[] = {"2024-07-01T03:05:00Z", "2024-07-01T09:05:00Z", "2024-07-01T12:05:00Z",
                           "2024-07-01T15:05:00Z", "2024-07-01T19:05:00Z", "2024-07-01T23:05:00Z"};
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(locales.size(), 100);
    for (const QLocale &l : locales) {
        QLocale::setDefault(l);
        const QString format = l.timeFormat(QLocale::ShortFormat);
        QString quotedLetters;
        bool inQuote = false;
        for (QChar c : format) {
            if (c == u'\'')
                inQuote = !inQuote;
            else if (inQuote)
                quotedLetters += c;
        }
        std::optional<QString> firstRest;
        for (const char *t : times) {
            const QString label = timeLabel(utc(t));
            QString rest;
            for (char32_t c : label.toUcs4())
                if (!QChar::isDigit(c))
                    rest += QString::fromUcs4(&c, 1);
            const std::string context = (l.name() + QStringLiteral(" ") + format + QStringLiteral(" -> ") + label).toStdString();
            if (!firstRest)
                firstRest = rest;
            EXPECT_EQ(rest, *firstRest) << context;
            for (QChar c : rest)
                if (c.unicode() < 0x80 && c.isLetter())
                    EXPECT_TRUE(quotedLetters.contains(c)) << context;
            for (const QString &marker : {l.amText(), l.pmText()})
                if (!marker.isEmpty() && !quotedLetters.contains(marker))
                    EXPECT_FALSE(label.contains(marker)) << context;
        }
    }
    QLocale::setDefault(QLocale(QLocale::C));
    DefaultLocale zh("zh_TW");
    EXPECT_EQ(timeLabel(utc("2024-07-01T15:05:00Z")).toStdString(), "15:05");
}

TEST(TimeTexts, HourLabel) {
    TimeZoneOverride scope(QTimeZone("America/New_York"));
    const Date now = utc("2024-07-01T16:00:00Z");
    const struct {
        int hour;
        const char *text;
    } cases[] = {{0, "12am"}, {24, "12am"}, {9, "9am"}, {12, "12pm"}, {13, "1pm"}, {23, "11pm"}, {-1, "11pm"}, {49, "1am"}};
    for (const auto &c : cases)
        EXPECT_EQ(hourLabel(c.hour, now).toStdString(), c.text) << c.hour;
    // On the day the clocks go forward, the skipped 2am shows as 3am.
    EXPECT_EQ(hourLabel(2, utc("2024-03-10T15:00:00Z")).toStdString(), "3am");
}

TEST(TimeTexts, LongDayTitleUsesTheAppZone) {
    EXPECT_EQ(longDayTitle(utc("2025-03-03T03:00:00Z")).toStdString(), "Monday 3 March");
    TimeZoneOverride scope(QTimeZone("America/New_York"));
    EXPECT_EQ(longDayTitle(utc("2025-03-03T03:00:00Z")).toStdString(), "Sunday 2 March");
}
