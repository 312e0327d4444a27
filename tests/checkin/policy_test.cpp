#include "checkin/FocusCheckInPolicy.h"
#include "platform/sim/MemoryUserDefaults.h"
#include "Requirements.h"

#include <gtest/gtest.h>
#include <clocale>
#include <limits>

using namespace velmora;
using namespace velmora::FocusCheckInPolicy;

namespace {
QString describe(const Interval &i) { return QStringLiteral("%1 %2").arg(i.value).arg(rawValue(i.unit)); }
} // namespace

TEST(CheckInPolicy, RawValuesRoundTripExactlyAndCaseSensitively) {
    for (Unit u : allUnits)
        EXPECT_EQ(unitFromRawValue(rawValue(u)), u);
    for (Mode m : allModes)
        EXPECT_EQ(modeFromRawValue(rawValue(m)), m);
    EXPECT_EQ(rawValue(Mode::sessionEnd), "sessionEnd");
    for (const char *bad : {"Minutes", "HOURS", " days", "minute", "", "sessionend", "Timed"}) {
        EXPECT_FALSE(unitFromRawValue(bad).has_value()) << bad;
        EXPECT_FALSE(modeFromRawValue(bad).has_value()) << bad;
    }
    EXPECT_EQ(maximumValue(Unit::minutes), 10080.0);
    EXPECT_EQ(maximumValue(Unit::hours), 168.0);
    EXPECT_EQ(maximumValue(Unit::days), 7.0);
}

TEST(CheckInPolicy, ParseHoldsEveryTextToAValidInterval) {
    struct Case {
        const char *text;
        Unit unit;
        qint64 expected;
    };
    const Case cases[] = {
        {"0", Unit::minutes, 1},          {"10081", Unit::minutes, 10080}, {"7.99", Unit::days, 7},
        {" 3\n", Unit::hours, 3},         {"3 hours", Unit::hours, 1},     {"", Unit::minutes, 1},
        {"   ", Unit::minutes, 1},        {"-4", Unit::minutes, 1},        {"nan", Unit::days, 1},
        {"inf", Unit::minutes, 10080},    {"-inf", Unit::hours, 1},        {"1e3", Unit::hours, 168},
        {"2.9", Unit::minutes, 2},        {"+5", Unit::minutes, 5},        {"1,5", Unit::minutes, 1},
        {"10,000", Unit::minutes, 1},     {"1e400", Unit::days, 7},        {"1e-400", Unit::days, 1},
        {"45", Unit::minutes, 45},        {"\t168.0 ", Unit::hours, 168},  {"٣", Unit::minutes, 1},
    };
    for (const Case &c : cases) {
        const Interval got = Interval::parse(QString::fromUtf8(c.text), c.unit);
        EXPECT_EQ(got, (Interval{c.expected, c.unit})) << c.text << " gave " << describe(got).toStdString();
    }
    // An embedded NUL is not the end of the text.
    EXPECT_EQ(Interval::parse(QString("5") + QChar(0) + "9", Unit::minutes), (Interval{1, Unit::minutes}));
}

TEST(CheckInPolicy, ParseReadsTheCLocaleWhateverTheProcessLocale) {
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    VELMORA_REQUIRE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"),
                    "a locale with a decimal comma (scripts/deps makes de_DE.UTF-8)");
    const Interval dot = Interval::parse("2.5", Unit::hours);
    const Interval comma = Interval::parse("2,5", Unit::hours);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(dot, (Interval{2, Unit::hours}));
    EXPECT_EQ(comma, (Interval{1, Unit::hours}));
}

TEST(CheckInPolicy, ClampedKeepsTheUnit) {
    struct Case {
        qint64 value;
        Unit unit;
        qint64 expected;
    };
    const Case cases[] = {
        {0, Unit::hours, 1},      {200, Unit::hours, 168},   {8, Unit::days, 7},
        {-5, Unit::minutes, 1},   {10080, Unit::minutes, 10080}, {10081, Unit::minutes, 10080},
        {std::numeric_limits<qint64>::min(), Unit::days, 1}, {std::numeric_limits<qint64>::max(), Unit::days, 7},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Interval::clamped(c.value, c.unit), (Interval{c.expected, c.unit})) << c.value;
}

TEST(CheckInPolicy, DisplayTextIsSingularOnlyForExactlyOne) {
    struct Case {
        Interval interval;
        const char *expected;
    };
    const Case cases[] = {
        {{1, Unit::minutes}, "1 minute"}, {{1, Unit::days}, "1 day"},     {{1, Unit::hours}, "1 hour"},
        {{15, Unit::minutes}, "15 minutes"}, {{2, Unit::hours}, "2 hours"}, {{0, Unit::days}, "0 days"},
        {{-1, Unit::days}, "-1 days"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.interval.displayText(), c.expected);
    EXPECT_NE((Interval{60, Unit::minutes}), (Interval{1, Unit::hours}));
}

TEST(CheckInPolicy, LoadIntervalFromDefaults) {
    struct Case {
        const char *name;
        std::optional<DefaultsValue> interval;
        std::optional<DefaultsValue> unit;
        Interval expected;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, {15, Unit::minutes}},
        {"unit only", std::nullopt, QString("hours"), {15, Unit::minutes}},
        {"unknown unit", qint64(3), QString("weeks"), {3, Unit::minutes}},
        {"capitalised unit", qint64(3), QString("Hours"), {3, Unit::minutes}},
        {"unit of another type", qint64(3), qint64(2), {3, Unit::minutes}},
        {"over a week", qint64(500), QString("hours"), {168, Unit::hours}},
        {"zero", qint64(0), QString("days"), {1, Unit::days}},
        {"negative", qint64(-30), QString("minutes"), {1, Unit::minutes}},
        {"number as text", QString(" 30 "), QString("minutes"), {30, Unit::minutes}},
        {"unreadable text", QString("thirty"), QString("hours"), {1, Unit::hours}},
        {"fractional double", 7.99, QString("days"), {7, Unit::days}},
        {"huge double", 1e300, QString("minutes"), {10080, Unit::minutes}},
        {"bool", true, QString("hours"), {1, Unit::hours}},
    };
    for (const Case &c : cases) {
        MemoryUserDefaults d;
        if (c.interval)
            d.set(CheckInDefaultsKey::interval, *c.interval);
        if (c.unit)
            d.set(CheckInDefaultsKey::unit, *c.unit);
        d.writes.clear();
        EXPECT_EQ(loadCheckInInterval(d), c.expected) << c.name;
        EXPECT_TRUE(d.writes.isEmpty()) << c.name << ": loading must not write";
    }
}

TEST(CheckInPolicy, LoadMinimumSessionFromDefaults) {
    struct Case {
        const char *name;
        std::optional<DefaultsValue> stored;
        int expected;
    };
    const Case cases[] = {
        {"missing", std::nullopt, 2},
        {"in range", qint64(10), 10},
        {"zero", qint64(0), 1},
        {"too long", qint64(45), 30},
        {"int64 extremes", std::numeric_limits<qint64>::max(), 30},
        {"int64 low", std::numeric_limits<qint64>::min(), 1},
        {"number as text", QString("5"), 2},
        {"double", 12.7, 12},
        {"huge double", -1e300, 1},
        {"bool", true, 1},
    };
    for (const Case &c : cases) {
        MemoryUserDefaults d;
        if (c.stored)
            d.set(CheckInDefaultsKey::minimumSessionMinutes, *c.stored);
        EXPECT_EQ(loadMinimumSessionMinutes(d), c.expected) << c.name;
    }
}
