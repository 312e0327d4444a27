#include "core/UuidText.h"

#include <gtest/gtest.h>

using namespace velmora;

// Records name their ids as 36 hex digits and dashes in either case; the
// result is the id QUuid reads from the same text, and anything else is
// refused.
TEST(UuidText, ReadsTheDashedHexFormOnly) {
    const char16_t *accepted[] = {
        u"FD798ECD-2C46-4830-9819-23020FC87F49", u"fd798ecd-2c46-4830-9819-23020fc87f49",
        u"Fd798eCd-2c46-4830-9819-23020Fc87f49", u"00000000-0000-0000-0000-000000000000",
        u"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", u"01234567-89ab-cdef-0123-456789ABCDEF",
    };
    for (const char16_t *text : accepted) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        const std::optional<QUuid> id = parseUuidText(QStringView(text));
        ASSERT_TRUE(id.has_value());
        EXPECT_EQ(*id, QUuid::fromString(QStringView(text)));
        EXPECT_EQ(uuidText(*id), QString::fromUtf16(text).toUpper());
    }
    const char16_t *refused[] = {
        u"",
        u"{FD798ECD-2C46-4830-9819-23020FC87F49}",
        u"FD798ECD2C4648309819-23020FC87F49----",
        u"FD798ECD-2C46-4830-9819-23020FC87F4",
        u"FD798ECD-2C46-4830-9819-23020FC87F490",
        u"FD798ECD-2C46-4830-9819_23020FC87F49",
        u"FD798ECD-2C46-4830-98192-3020FC87F49",
        u"GD798ECD-2C46-4830-9819-23020FC87F49",
        u"FD798ECD-2C46-4830-9819-23020FC87F4g",
        u"FD798ECD-2C46-4830-9819-23020FC87F4\uFF10", // a full-width digit
        u"FD798ECD-2C46-4830-9819-23020FC87F4 ",
    };
    for (const char16_t *text : refused) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        EXPECT_FALSE(parseUuidText(QStringView(text)).has_value());
    }
}
