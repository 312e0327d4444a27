#include "scripting/ScriptCommands.h"
#include "scripting/ScriptSlot.h"
#include "scripting/WindowScreenshot.h"
#include "platform/FileSafety.h"

#include <QVariant>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace velmora;

namespace {

TEST(ParseScriptInteger, TakesWholeNumbersAndRefusesEverythingElse) {
    struct Case {
        const char *what;
        QVariant value;
        std::optional<qint64> expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"text 2", QVariant(QStringLiteral("2")), 2},
        {"text with a space", QVariant(QStringLiteral(" 2")), std::nullopt},
        {"text with a trailing space", QVariant(QStringLiteral("2 ")), std::nullopt},
        {"text 2.0", QVariant(QStringLiteral("2.0")), std::nullopt},
        {"a word", QVariant(QStringLiteral("two")), std::nullopt},
        {"+2", QVariant(QStringLiteral("+2")), 2},
        {"-0", QVariant(QStringLiteral("-0")), 0},
        {"-12", QVariant(QStringLiteral("-12")), -12},
        {"empty text", QVariant(QStringLiteral("")), std::nullopt},
        {"lone sign", QVariant(QStringLiteral("-")), std::nullopt},
        {"two signs", QVariant(QStringLiteral("+-2")), std::nullopt},
        {"grouping", QVariant(QStringLiteral("1,000")), std::nullopt},
        {"non-ASCII digit", QVariant(QString::fromUtf8("\xD9\xA2")), std::nullopt}, // Arabic-Indic two
        {"2^63 - 1 as text", QVariant(QStringLiteral("9223372036854775807")), std::numeric_limits<qint64>::max()},
        {"2^63 as text", QVariant(QStringLiteral("9223372036854775808")), std::nullopt},
        {"-2^63 as text", QVariant(QStringLiteral("-9223372036854775808")), std::numeric_limits<qint64>::min()},
        {"-2^63 - 1 as text", QVariant(QStringLiteral("-9223372036854775809")), std::nullopt},
        {"far too long", QVariant(QStringLiteral("99999999999999999999999")), std::nullopt},
        {"y", QVariant::fromValue(uchar(255)), 255},
        {"n", QVariant::fromValue(short(-32768)), -32768},
        {"q", QVariant::fromValue(ushort(65535)), 65535},
        {"x", QVariant(qlonglong(7)), 7},
        {"i", QVariant(int(-3)), -3},
        {"u", QVariant(uint(4)), 4},
        {"t within range", QVariant(qulonglong(5)), 5},
        {"t above range", QVariant(qulonglong(1) << 63), std::nullopt},
        {"2.7", QVariant(2.7), 2},
        {"-2.7", QVariant(-2.7), -2},
        {"NaN", QVariant(nan), std::nullopt},
        {"infinity", QVariant(inf), std::nullopt},
        {"-infinity", QVariant(-inf), std::nullopt},
        {"2^63 as a double", QVariant(0x1p63), std::nullopt},
        {"-2^63 as a double", QVariant(-0x1p63), std::numeric_limits<qint64>::min()},
        {"1e300", QVariant(1e300), std::nullopt},
        {"boolean", QVariant(true), std::nullopt},
        {"nothing", QVariant(), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseScriptInteger(c.value), c.expected) << c.what;
}

TEST(ScriptDate, TakesSecondsAndIsoTextsOnly) {
    EXPECT_EQ(scriptDate(QVariant(qlonglong(1738314300))), Date(1738314300.0));
    EXPECT_EQ(scriptDate(QVariant(QStringLiteral("2025-01-31T09:05:00Z"))), Date(1738314300.0));
    EXPECT_EQ(scriptDate(QVariant(QStringLiteral("2025-01-31T10:05:00+01:00"))), Date(1738314300.0));
    EXPECT_EQ(scriptDate(QVariant(QStringLiteral("2025-01-31"))), Date(1738281600.0)); // midnight, UTC test zone
    for (const QVariant &v : {QVariant(QStringLiteral("today")), QVariant(QStringLiteral("2025-02-30")),
                              QVariant(QStringLiteral("2025-1-31")), QVariant(QStringLiteral("")),
                              QVariant(1738314300.0), QVariant(true), QVariant()})
        EXPECT_FALSE(scriptDate(v)) << v.toString().toStdString();
}

TEST(ScriptSlotText, KindMixRoundsHalvesAwayFromZeroAndJoinsInOrder) {
    ScriptSlot slot;
    EXPECT_EQ(slot.kindMixText(), "");
    slot.mix = {KindShare{"coding", 2, 2.0 / 3}, KindShare{"browsing", 1, 1.0 / 3}};
    EXPECT_EQ(slot.kindMixText(), "coding 67%, browsing 33%");
    slot.mix = {KindShare{"coding", 7, 0.875}, KindShare{"ai", 1, 0.125}};
    EXPECT_EQ(slot.kindMixText(), "coding 88%, ai 13%");
    slot.mix = {KindShare{"reading", 3, 1.0}};
    EXPECT_EQ(slot.kindMixText(), "reading 100%");
}

TEST(ScreenshotFileName, TrimsSanitisesAddsTheExtensionAndFitsTheLimit) {
    const Date now(1741010709.0); // 2025-03-03 14:05:09 UTC
    struct Case {
        std::optional<QString> name;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("Report"), "Report.png"},
        {QStringLiteral("Report.PNG"), "Report.PNG"},
        {QStringLiteral("  a/b  "), "a-b.png"},
        // Blanks and line breaks around the name go before anything else.
        {QStringLiteral("Report\n"), "Report.png"},
        {QStringLiteral("\r\n\tReport.png \n"), "Report.png"},
        {QString::fromUtf8("Report\u2028"), "Report.png"},
        {QStringLiteral("a") + QChar(0) + "b\nc\x7f" + QChar(0x85) + "d", "a-b-c--d.png"},
        // Never a hidden file: leading dots go.
        {QStringLiteral("../../etc/passwd"), "-..-etc-passwd.png"},
        {QStringLiteral(".hidden"), "hidden.png"},
        {QStringLiteral(" . notes.PNG"), "notes.PNG"},
        // Invisible format characters go, so no false extension shows.
        {QString::fromUtf8("photo\u202Egnp.exe"), "photognp.exe.png"},
        {QString::fromUtf8("a\u200Bb\u200Fc\u2066d\u2069e\uFEFF"), "abcde.png"},
        {QString::fromUtf8("tag\U000E0041"), "tag.png"},
        {QString::fromUtf8("line\u2028break"), "line-break.png"},
        // Nothing left of the name: the time-stamped one, never ".png".
        {QStringLiteral(".png"), "velmora-2025-03-03T14-05-09Z.png"},
        {QStringLiteral("..PNG"), "velmora-2025-03-03T14-05-09Z.png"},
        {QString::fromUtf8("\u202E\u200B .png"), "velmora-2025-03-03T14-05-09Z.png"},
        {QStringLiteral("   "), "velmora-2025-03-03T14-05-09Z.png"},
        {QStringLiteral("\n"), "velmora-2025-03-03T14-05-09Z.png"},
        {QStringLiteral("\t\r\n"), "velmora-2025-03-03T14-05-09Z.png"},
        {std::nullopt, "velmora-2025-03-03T14-05-09Z.png"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(screenshotFileName(c.name, now), c.expected) << c.name.value_or("(none)").toStdString();

    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\xB7"); // 4 bytes
    for (const QString &name : {QString(400, 'x'), emoji.repeated(100), QString(300, 'y') + ".Png"}) {
        const QString fileName = screenshotFileName(name, now);
        const QByteArray bytes = fileName.toUtf8();
        EXPECT_LE(bytes.size(), maxFileNameBytes);
        EXPECT_GT(bytes.size(), maxFileNameBytes - 4);
        EXPECT_TRUE(fileName.endsWith(".png", Qt::CaseInsensitive));
        EXPECT_EQ(QString::fromUtf8(bytes), fileName); // no half character
        EXPECT_TRUE(isBareFileName(fileName));
    }
    EXPECT_TRUE(screenshotFileName(QString(300, 'y') + ".Png", now).endsWith(".Png"));

    // Later copies of the time-stamped name; a given name has no copies.
    EXPECT_EQ(screenshotFileName(std::nullopt, now, 2), "velmora-2025-03-03T14-05-09Z-2.png");
    EXPECT_EQ(screenshotFileName(QStringLiteral(".png"), now, 3), "velmora-2025-03-03T14-05-09Z-3.png");
    EXPECT_EQ(screenshotFileName(QStringLiteral("Report"), now, 2), "Report.png");
}

} // namespace
