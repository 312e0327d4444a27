#include "core/SlotKeys.h"

#include "core/DayCalendar.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

const QByteArray kLisbonZoneId = QByteArrayLiteral("Europe/Lisbon");

qint64 truncatedSeconds(Date date) {
    // Real dates are far inside this range; the guard only keeps the
    // conversion defined.
    constexpr double limit = 9.2e18;
    const double seconds = std::trunc(date.secondsSince1970);
    if (std::isnan(seconds))
        return 0;
    return static_cast<qint64>(std::clamp(seconds, -limit, limit));
}

QString keyOf(Date dayStart, Date slot) {
    return QString::number(truncatedSeconds(dayStart)) + u'-' + QString::number(truncatedSeconds(slot));
}

// The separator is the last "-", except that a negative slot number brings
// its own minus sign: in "-86400--3600" the separator is the first of the two.
qsizetype separatorIndex(const QString &key) {
    qsizetype index = key.lastIndexOf(u'-');
    if (index > 0 && key[index - 1] == u'-')
        --index;
    return index;
}

std::optional<qint64> readEpoch(QStringView text) {
    if (text.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool sign = i == 0 && (c == u'-' || c == u'+');
        if (!sign && !(c >= u'0' && c <= u'9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

QString slotKey(Date day, Date slotStart, const QTimeZone &zone) {
    return keyOf(startOfDay(day, zone), slotStart);
}

QStringList candidateSlotKeys(Date day, Date slotStartDate, int grainMinutes) {
    const QTimeZone zone = appTimeZone();
    QStringList keys;
    auto add = [&keys](const QString &key) {
        if (!keys.contains(key))
            keys.append(key);
    };
    // Each day start is worked out once: the start of a day's start is itself.
    const Date dayStart = startOfDay(day, zone);
    add(keyOf(dayStart, slotStart(slotStartDate, grainMinutes, zone)));
    add(keyOf(dayStart, slotStartDate));

    // One per thread, so no two threads read the same zone object.
    thread_local const QTimeZone lisbon(kLisbonZoneId);
    if (lisbon.isValid() && lisbon != zone) {
        const Date lisbonDay = startOfDay(slotStartDate, lisbon);
        add(keyOf(lisbonDay, slotStart(slotStartDate, grainMinutes, lisbon)));
        add(keyOf(lisbonDay, slotStartDate));
    }
    return keys;
}

std::optional<qint64> slotKeyDayEpoch(const QString &key) {
    const qsizetype index = separatorIndex(key);
    if (index < 0)
        return std::nullopt;
    return readEpoch(QStringView(key).first(index));
}

std::optional<qint64> slotKeySlotEpoch(const QString &key) {
    const qsizetype index = separatorIndex(key);
    if (index < 0)
        return std::nullopt;
    return readEpoch(QStringView(key).sliced(index + 1));
}

} // namespace velmora
