#include "core/ByteCountText.h"

#include <array>

namespace velmora {

namespace {

constexpr std::array<const char *, 6> unitNames{"KB", "MB", "GB", "TB", "PB", "EB"};

quint64 powerOfTen(int exponent) {
    quint64 p = 1;
    while (exponent-- > 0)
        p *= 10;
    return p;
}

} // namespace

QString byteCountText(qint64 bytes, const QLocale &locale) {
    QLocale numbers(locale);
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    if (bytes < 1000) {
        const qint64 count = bytes < 0 ? 0 : bytes;
        return numbers.toString(count) + (count == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }

    // Integer arithmetic throughout, so 1.25 MB rounds the same on every
    // machine; unsigned, so rounding up near the 64-bit limit cannot overflow.
    const auto count = static_cast<quint64>(bytes);
    std::size_t unit = 0; // index into unitNames
    quint64 unitSize = 1000;
    while (unit + 1 < unitNames.size() && count / unitSize >= 1000) {
        unitSize *= 1000;
        ++unit;
    }
    int decimals = 0;
    quint64 scaled = 0;
    for (;;) {
        decimals = unit == 0 ? 0 : unit == 1 ? 1 : 2;
        const quint64 step = unitSize / powerOfTen(decimals);
        scaled = (count + step / 2) / step; // halves round up
        // 999.5 KB reads as 1 MB, not 1000 KB.
        if (scaled >= 1000 * powerOfTen(decimals) && unit + 1 < unitNames.size()) {
            unitSize *= 1000;
            ++unit;
            continue;
        }
        break;
    }
    while (decimals > 0 && scaled % 10 == 0) {
        scaled /= 10;
        --decimals;
    }
    const double value = static_cast<double>(scaled) / static_cast<double>(powerOfTen(decimals));
    return numbers.toString(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(unitNames[unit]);
}

} // namespace velmora
