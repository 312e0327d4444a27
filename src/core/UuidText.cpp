#include "core/UuidText.h"

namespace velmora {

QString uuidText(const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

std::optional<QUuid> parseUuidText(QStringView text) {
    // 8-4-4-4-12 hex digits, either case; read here rather than through
    // QUuid::fromString, which a month of records makes a noticeable share
    // of reading them.
    if (text.size() != 36)
        return std::nullopt;
    uchar bytes[16];
    int byte = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != u'-')
                return std::nullopt;
            ++i;
            continue;
        }
        int pair = 0;
        for (int half = 0; half < 2; ++half, ++i) {
            const char16_t c = text[i].unicode();
            int value;
            if (c >= u'0' && c <= u'9')
                value = c - u'0';
            else if (c >= u'a' && c <= u'f')
                value = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                value = c - u'A' + 10;
            else
                return std::nullopt;
            pair = pair << 4 | value;
        }
        bytes[byte++] = uchar(pair);
    }
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(bytes), 16));
}

} // namespace velmora
