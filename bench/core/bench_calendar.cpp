// What the day calendar costs per call, for a day of stills every 30 seconds:
// slotStart and startOfDay in a zone with clock changes and in UTC, and the
// candidate note keys of a slot (which also look at Europe/Lisbon).

#include "core/DayCalendar.h"
#include "core/SlotKeys.h"
#include "core/TimeTexts.h"
#include "core/TimeZoneOverride.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace velmora;

namespace {

template <typename F> double microsecondsPerCall(int calls, F &&call) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i)
        call(i);
    return timer.nsecsElapsed() / 1e3 / calls;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    constexpr int stills = 2880; // one day at one still per 30 s
    const Date dayOfChange(1730592000.0); // 2024-11-03 00:00 UTC: New York falls back that night
    volatile double sink = 0;

    for (const char *id : {"America/New_York", "UTC"}) {
        const TimeZoneOverride scope{QTimeZone(id)};
        const double slot = microsecondsPerCall(stills, [&](int i) {
            sink = sink + slotStart(dayOfChange.addingTimeInterval(i * 30.0), 15).secondsSince1970;
        });
        const double day = microsecondsPerCall(stills, [&](int i) {
            sink = sink + startOfDay(dayOfChange.addingTimeInterval(i * 30.0)).secondsSince1970;
        });
        const double keys = microsecondsPerCall(stills / 30, [&](int i) {
            const Date at = dayOfChange.addingTimeInterval(i * 900.0);
            sink = sink + candidateSlotKeys(at, at, 15).size();
        });
        const double label = microsecondsPerCall(stills, [&](int i) {
            sink = sink + timeLabel(dayOfChange.addingTimeInterval(i * 30.0)).size();
        });
        std::printf("%-17s slotStart %.2f us, startOfDay %.2f us, candidateSlotKeys %.2f us, timeLabel %.2f us\n", id,
                    slot, day, keys, label);
        std::printf("%-17s a day of stills by slot: %.2f ms\n", "", slot * stills / 1000.0);
    }
    return 0;
}
