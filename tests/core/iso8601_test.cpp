#include "core/Iso8601.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velmora;

TEST(Iso8601Parse, AcceptsStrictFormsAndConvertsOffsetsToUtc) {
    struct Case {
        const char16_t *text;
        double seconds;
    };
    const Case cases[] = {
        {u"2025-01-31T09:05:00Z", 1738314300},
        {u"2025-01-31T10:05:00+01:00", 1738314300},
        {u"2025-01-31T04:35:00-04:30", 1738314300},
        {u"2025-01-31T09:05:00-00:00", 1738314300},
        {u"2025-02-01T00:05:00+15:00", 1738314300},
        {u"2024-02-29T12:00:00Z", 1709208000},            // leap day
        {u"2000-02-29T00:00:00Z", 951782400},             // divisible by 400
        {u"1969-12-31T23:59:59Z", -1},
        {u"1600-03-01T00:00:00Z", -11670912000},
        {u"0001-01-01T00:00:00Z", -62135596800},
        {u"9999-12-31T23:59:59Z", 253402300799},
        {u"2025-01-31T09:05:00+23:59", 1738314300 - 86340},
    };
    for (const Case &c : cases) {
        const auto parsed = parseIso8601(QStringView(c.text));
        ASSERT_TRUE(parsed.has_value()) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(parsed->secondsSince1970, c.seconds) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(Iso8601Parse, RefusesLenientAndInvalidForms) {
    const char16_t *cases[] = {
        u"",
        u"2025-01-31 09:05:00Z",      // space for T
        u"2025-01-31t09:05:00Z",      // lower-case t
        u"2025-01-31T09:05:00z",      // lower-case z
        u"2025-01-31T09:05:00",       // no zone
        u"2025-01-31T09:05:00.5Z",    // fraction of a second
        u"2025-01-31T09:05:00.000Z",  // even a zero fraction
        u"2025-01-31T09:05Z",         // no seconds
        u"2025-01-31",                // date only
        u"20250131T090500Z",          // basic format
        u"2025-1-31T09:05:00Z",       // short month
        u"2025-01-31T09:05:00+0100",  // offset without colon
        u"2025-01-31T09:05:00+01",    // offset without minutes
        u"2025-01-31T09:05:00+24:00", // offset hour out of range
        u"2025-01-31T09:05:00+01:60", // offset minute out of range
        u"2025-01-31T09:05:00Z ",     // trailing text
        u" 2025-01-31T09:05:00Z",     // leading text
        u"2025-02-30T00:00:00Z",      // Feb 30
        u"2023-02-29T00:00:00Z",      // not a leap year
        u"1900-02-29T00:00:00Z",      // century, not a leap year
        u"2025-04-31T00:00:00Z",
        u"2025-00-10T00:00:00Z",
        u"2025-13-01T00:00:00Z",
        u"2025-01-00T00:00:00Z",
        u"2025-01-31T24:00:00Z",
        u"2025-01-31T09:60:00Z",
        u"2025-01-31T09:05:60Z",
        u"２０２５-01-31T09:05:00Z",   // non-ASCII digits
    };
    for (const char16_t *text : cases)
        EXPECT_FALSE(parseIso8601(QStringView(text)).has_value()) << QString::fromUtf16(text).toStdString();
}

TEST(Iso8601Format, WritesUtcWholeSecondsTruncated) {
    struct Case {
        double seconds;
        const char *text;
    };
    const Case cases[] = {
        {1738314300, "2025-01-31T09:05:00Z"},
        {1738314300.999, "2025-01-31T09:05:00Z"}, // truncated, not rounded
        {1738314300.5, "2025-01-31T09:05:00Z"},
        {0, "1970-01-01T00:00:00Z"},
        {-0.5, "1969-12-31T23:59:59Z"},           // towards the past before 1970
        {-1, "1969-12-31T23:59:59Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {-62135596800, "0001-01-01T00:00:00Z"},
        {253402300800, "+10000-01-01T00:00:00Z"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatIso8601(Date(c.seconds)).toStdString(), c.text) << c.seconds;
}

TEST(Iso8601Format, ReadsBackWhatItWritesWithoutTheFraction) {
    const double seconds[] = {1738314300.75, -0.25, -86400.5, 951782399.9, 253402300800.5, -62135596800 - 86400 * 400};
    for (double s : seconds) {
        const auto back = parseIso8601(formatIso8601(Date(s)));
        ASSERT_TRUE(back.has_value()) << s;
        EXPECT_EQ(back->secondsSince1970, std::floor(s)) << s;
    }
}
