#pragma once

#include <QObject>

namespace velmora {

// Moments at which "today" may have moved: the calendar day changed, the
// application became active, the wall clock or the time zone was changed,
// the machine woke from sleep. Delivered on the main thread.
class DayEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void calendarDayChanged();
    void applicationBecameActive();
    void systemClockChanged();
    void timeZoneChanged();
    void didWake();
};

} // namespace velmora
