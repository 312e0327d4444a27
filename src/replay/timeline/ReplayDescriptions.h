#pragma once

#include "core/KindShare.h"

#include <QList>
#include <QString>

namespace velmora {

// Spoken descriptions of a day's kind mix, for accessibility.

// The kind legend chip's value: "Mostly Coding, 40%" from the first share of
// the mix as given; empty for an empty mix.
QString mostlyDescription(const QList<KindShare> &mix);

// One breakdown row's label: "Web, 25%, 1 still, about 30 seconds". Each still
// stands for 30 seconds; a negative count reads as none.
QString kindRowAccessibilityText(const QString &kind, qint64 count, double share);

} // namespace velmora
