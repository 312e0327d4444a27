#pragma once

#include "core/TimeZoneOverride.h"
#include "model/AppModel.h"
#include "platform/sim/SimWorld.h"
#include "replay/session/DayReplaySession.h"
#include "store/StillStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

namespace velmora::testing {

// A model with stills in three 15-minute slots of 31 January 2025 (UTC) and a
// replay session loaded on that day, its last slot selected.
class ReplayWidgetFixture : public ::testing::Test {
public:
    static constexpr double kDay = 1738281600.0; // 2025-01-31 00:00 UTC
    static Date at(int hour, int minute, int second = 0) {
        return Date(kDay + hour * 3600.0 + minute * 60.0 + second);
    }

    ReplayWidgetFixture() {
        world.clock.setNow(at(15, 0));
        model = std::make_unique<AppModel>(world.platform);
        session = std::make_unique<DayReplaySession>(world.clock.now());
        QList<StillSample> samples;
        for (Date when : {at(9, 0), at(9, 0, 30), at(9, 1), at(9, 15), at(9, 15, 30), at(9, 30), at(9, 30, 30)}) {
            StillSample s;
            s.id = QUuid::createUuid();
            s.capturedAt = when;
            s.appName = QStringLiteral("Editor");
            s.bundleID = QStringLiteral("org.example.Editor");
            s.setFileName(QStringLiteral("%1.jpg").arg(qint64(when.secondsSince1970)));
            s.didVisionSummarize = true;
            s.summaryRevision = StillSample::currentSummaryRevision;
            samples.append(s);
        }
        model->replaceStills(samples);
        session->reload(*model, true);
    }

    QString notesPath() const { return world.supportPath() + QStringLiteral("/") + StillStore::slotNotesFile; }
    // The notes file as it is on disk; none when there is no file.
    std::optional<QJsonObject> notesOnDisk() const {
        QFile f(notesPath());
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    TimeZoneOverride utc{QTimeZone::utc()};
    SimWorld world;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<DayReplaySession> session;
};

} // namespace velmora::testing
