#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

namespace velmora {

// A byte count as a file size is usually shown: decimal units (1 KB = 1000
// bytes), the unit chosen so the number stays below 1000, with 0 decimals for
// bytes and KB, 1 for MB and 2 from GB up, trailing zeros dropped.
// "0 bytes", "1 byte", "999 bytes", "2 KB", "1.5 MB", "3.25 GB". A count
// below 0 is written as 0. Decimal marks follow the given locale.
QString byteCountText(qint64 bytes, const QLocale &locale = QLocale());

} // namespace velmora
