#include "replay/timeline/ReplayDescriptions.h"

#include "core/ActivityKinds.h"
#include "core/TimeTexts.h"

#include <algorithm>

namespace velmora {

QString mostlyDescription(const QList<KindShare> &mix) {
    if (mix.isEmpty())
        return {};
    const KindShare &first = mix.constFirst();
    return QStringLiteral("Mostly ") + kindLabel(first.kind) + QStringLiteral(", ") + percentText(first.share);
}

QString kindRowAccessibilityText(const QString &kind, qint64 count, double share) {
    const QString stills = count == 1 ? QStringLiteral("1 still") : QString::number(count) + QStringLiteral(" stills");
    const double seconds = double(std::max<qint64>(count, 0)) * 30;
    return kindLabel(kind) + QStringLiteral(", ") + percentText(share) + QStringLiteral(", ") + stills +
           QStringLiteral(", ") + aboutDuration(seconds);
}

} // namespace velmora
