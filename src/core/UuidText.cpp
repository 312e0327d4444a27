#include "core/UuidText.h"

#include <array>

namespace velmora {

QString uuidText(const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

namespace {

// A hex digit's value, or -1; looked up, since a branch per digit guesses
// wrong half the time on random ids.
constexpr std::array<signed char, 128> hexValues = [] {
    std::array<signed char, 128> values{};
    for (signed char &v : values)
        v = -1;
    for (int c = '0'; c <= '9'; ++c)
        values[c] = static_cast<signed char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        values[c] = values[c - 'a' + 'A'] = static_cast<signed char>(c - 'a' + 10);
    return values;
}();

int hexValue(QChar c) { return c.unicode() < 128 ? hexValues[c.unicode()] : -1; }

} // namespace

std::optional<QUuid> parseUuidText(QStringView text) {
    // 8-4-4-4-12 hex digits, either case; read here rather than through
    // QUuid::fromString, which a month of records makes a noticeable share
    // of reading them.
    if (text.size() != 36 || text[8] != u'-' || text[13] != u'-' || text[18] != u'-' || text[23] != u'-')
        return std::nullopt;
    uchar bytes[16];
    int byte = 0;
    int invalid = 0;
    for (qsizetype i = 0; i < 36; i += 2) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            ++i;
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        invalid |= high | low;
        bytes[byte++] = uchar(high << 4 | low);
    }
    if (invalid < 0)
        return std::nullopt;
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(bytes), 16));
}

} // namespace velmora
