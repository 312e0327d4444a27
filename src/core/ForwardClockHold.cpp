#include "core/ForwardClockHold.h"

#include "platform/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora {

namespace {

const QString runField = QStringLiteral("monotonicRun");
const QString trustedField = QStringLiteral("trustedOffset");
const QString heldField = QStringLiteral("heldOffset");
const QString heldSinceField = QStringLiteral("heldSince");

// A kept offset changes only with a step of the wall clock; smaller moves
// (drift) are not worth a write, and stay far within the tolerance.
constexpr double keptDriftSeconds = 1;

std::optional<double> finiteNumber(const QJsonValue &value) {
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

} // namespace

ForwardClockHold::ForwardClockHold(UserDefaults &defaults, QString monotonicRun)
    : m_defaults(&defaults), m_monotonicRun(std::move(monotonicRun)) {
    restore();
}

void ForwardClockHold::restore() {
    const auto text = m_defaults->stringValue(defaultsKey);
    if (!text)
        return;
    const QJsonObject kept = QJsonDocument::fromJson(text->toUtf8()).object();
    const auto trusted = finiteNumber(kept.value(trustedField));
    const auto held = finiteNumber(kept.value(heldField));
    const auto heldSince = finiteNumber(kept.value(heldSinceField));
    const bool sameRun = !m_monotonicRun.isEmpty() && kept.value(runField).toString() == m_monotonicRun;
    if (!sameRun || !trusted) {
        // Nothing to compare with: what was held (or what cannot be read)
        // is held afresh.
        m_holdFromEarlierBoot = held.has_value() || !kept.contains(runField);
        return;
    }
    m_trustedOffset = m_keptTrustedOffset = trusted;
    if (held && heldSince) {
        m_heldOffset = m_keptHeldOffset = held;
        m_heldSince = m_keptHeldSince = *heldSince;
        m_restoredHold = true;
    }
}

bool ForwardClockHold::allowsPruning(Date wall, double monotonicSeconds) {
    const double offset = wall.secondsSince1970 - monotonicSeconds;
    if (std::exchange(m_holdFromEarlierBoot, false)) {
        m_heldOffset = offset;
        m_heldSince = monotonicSeconds;
        qInfo("The clock was held as set forward before the machine restarted: nothing is deleted by age until "
              "the time has held for an hour");
    }
    if (m_trustedOffset ? offset <= *m_trustedOffset + toleranceSeconds : !m_heldOffset) {
        m_trustedOffset = offset;
        m_heldOffset.reset();
        keep();
        return true;
    }
    if (!m_heldOffset || std::abs(offset - *m_heldOffset) > toleranceSeconds) {
        m_heldOffset = offset;
        m_heldSince = monotonicSeconds;
        qInfo("The clock was set forward by %.0f s: nothing is deleted by age until the new time has held for an "
              "hour",
              offset - m_trustedOffset.value_or(offset));
    } else if (m_restoredHold) {
        qInfo("The clock is still set forward by %.0f s, as before the restart: nothing is deleted by age for "
              "another %.0f s",
              offset - m_trustedOffset.value_or(offset),
              std::max(0.0, holdSeconds - (monotonicSeconds - m_heldSince)));
    }
    m_restoredHold = false;
    if (monotonicSeconds - m_heldSince < holdSeconds) {
        keep();
        return false;
    }
    m_trustedOffset = offset;
    m_heldOffset.reset();
    qInfo("The clock's new time has held for an hour: stills are deleted by age again");
    keep();
    return true;
}

void ForwardClockHold::keep() {
    if (!m_defaults)
        return;
    const bool trustedKept = m_keptTrustedOffset && m_trustedOffset
                                 ? std::abs(*m_keptTrustedOffset - *m_trustedOffset) <= keptDriftSeconds
                                 : m_keptTrustedOffset == m_trustedOffset;
    const bool heldKept = m_keptHeldOffset == m_heldOffset && (!m_heldOffset || m_keptHeldSince == m_heldSince);
    if (trustedKept && heldKept)
        return;
    QJsonObject kept{{runField, m_monotonicRun}};
    if (m_trustedOffset)
        kept.insert(trustedField, *m_trustedOffset);
    if (m_heldOffset) {
        kept.insert(heldField, *m_heldOffset);
        kept.insert(heldSinceField, m_heldSince);
    }
    m_defaults->set(defaultsKey, QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact)));
    m_keptTrustedOffset = m_trustedOffset;
    m_keptHeldOffset = m_heldOffset;
    m_keptHeldSince = m_heldSince;
}

} // namespace velmora
