#pragma once

#include "platform/Date.h"

#include <QString>
#include <QUuid>
#include <ostream>

// Readable values in test failure messages.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QUuid &id, std::ostream *os) { *os << id.toString().toStdString(); }

namespace velmora {
inline void PrintTo(Date date, std::ostream *os) {
    *os << date.toQDateTime().toString(Qt::ISODate).toStdString() << " (" << qint64(date.secondsSince1970) << ")";
}
} // namespace velmora
