#pragma once

#include "core/StillSample.h"
#include "core/TimeZoneOverride.h"
#include "model/AppModel.h"
#include "platform/sim/SimWorld.h"
#include "replay/session/DayReplaySession.h"

#include <memory>

namespace velmora::testing {

// 2025-01-31 00:00:00 UTC; these tests run in UTC with 15-minute slots.
inline constexpr double kReplayDay = 1738281600.0;
inline Date at(int hour, int minute, int second = 0) {
    return Date(kReplayDay + hour * 3600.0 + minute * 60.0 + second);
}

// A model on the simulated desktop and a replay session of its selected day.
struct ReplayDay {
    ReplayDay() {
        world.clock.setNow(at(18, 0));
        model = std::make_unique<AppModel>(world.platform);
        session = std::make_unique<DayReplaySession>(world.clock.now());
    }

    static StillSample still(Date when, const QString &app) {
        StillSample s;
        s.id = QUuid::createUuid();
        s.capturedAt = when;
        s.appName = app;
        s.bundleID = QStringLiteral("org.example.") + app;
        s.setFileName(QStringLiteral("%1.jpg").arg(qint64(when.secondsSince1970)));
        s.didVisionSummarize = true;
        s.summaryRevision = StillSample::currentSummaryRevision;
        return s;
    }
    void add(const QList<StillSample> &stills) { model->replaceStills(model->samples() + stills); }
    // `count` back-to-back slots from 09:00, one still each (two in every third).
    void fillSlots(int count, const QString &app = QStringLiteral("Mail")) {
        QList<StillSample> stills;
        for (int i = 0; i < count; ++i) {
            const Date start = at(9, 0).addingTimeInterval(i * 900.0);
            stills.append(still(start.addingTimeInterval(60), app));
            if (i % 3 == 0)
                stills.append(still(start.addingTimeInterval(90), app));
        }
        add(stills);
        session->reload(*model, true);
    }
    QUuid id(qsizetype i) const { return session->segments().at(i).id; }

    TimeZoneOverride utc{QTimeZone::utc()};
    SimWorld world;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<DayReplaySession> session;
};

} // namespace velmora::testing
