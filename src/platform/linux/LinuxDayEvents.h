#pragma once

#include "platform/DayEvents.h"

#include <QByteArray>

class QSocketNotifier;
class QFileSystemWatcher;

namespace velmora {

// Day events from the Linux desktop:
// - wall-clock changes: a timerfd armed far in the future with
//   TFD_TIMER_CANCEL_ON_SET, which the kernel cancels whenever the realtime
//   clock is set;
// - wake: logind's PrepareForSleep(false) on the system bus;
// - time zone: timedate1's Timezone property on the system bus, and changes
//   of /etc/localtime or $TZ's file, whichever the machine has;
// - activation: the application becoming the active one.
// A missing bus or file only means that source stays quiet.
class LinuxDayEvents final : public DayEvents {
    Q_OBJECT
public:
    explicit LinuxDayEvents(QObject *parent = nullptr);
    ~LinuxDayEvents() override;

private Q_SLOTS:
    void onPrepareForSleep(bool start);
    void onTimedatePropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void armClockChangeTimer();
    void onClockTimerReadable();
    void watchZoneFile();

    int m_timerFd = -1;
    QSocketNotifier *m_timerNotifier = nullptr;
    QFileSystemWatcher *m_zoneWatcher = nullptr;
    QByteArray m_zoneId;
};

} // namespace velmora
