#include "platform/linux/SystemClock.h"

#include <QFile>
#include <ctime>

namespace velmora {

Date SystemClock::now() const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return Date(static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9);
}

double SystemClock::monotonicSeconds() const {
    // CLOCK_BOOTTIME keeps counting while the machine is suspended.
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

QString SystemClock::monotonicRun() const {
    static const QString bootId = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLatin1(file.read(64)).trimmed();
    }();
    return bootId;
}

} // namespace velmora
