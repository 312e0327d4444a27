#pragma once

#include <QList>
#include <QVariant>

namespace velmora {

// What the arguments of one call to us may hold at most. Every argument we
// take is short: a date, a number as text, a file name, a property's name,
// a few options. Anything far larger is refused before any other work.
struct BusArgumentLimits {
    qsizetype longestText = 4096; // characters of a string, bytes of a byte array
    qsizetype allText = 16384;    // the same, summed over the whole call
    qsizetype items = 256;        // values, each element of a container counted
};

// Whether `arguments` (a call's, as Qt gives them: plain values, variants,
// and QDBusArgument for containers) stay within `limits`. Stops reading at
// the first value over a limit.
bool withinBusArgumentLimits(const QList<QVariant> &arguments, const BusArgumentLimits &limits = {});

} // namespace velmora
