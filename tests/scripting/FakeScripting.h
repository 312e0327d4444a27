#pragma once

#include "model/AppModel.h"
#include "core/TimeZoneOverride.h"
#include "platform/sim/SimWorld.h"
#include "scripting/ScriptReplayAccess.h"
#include "scripting/ScriptWindowAccess.h"
#include "scripting/ScriptingReferences.h"

#include <QImage>
#include <QStringList>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

namespace velmora::testing {

// An open replay session as scripting sees it, with every call it receives noted.
class FakeReplaySession : public ScriptReplayAccess {
public:
    QList<qsizetype> stillsPerSlot; // one entry per slot
    qsizetype selectedSlot = 0;
    qsizetype shownStill = 0;
    bool noDayMix = false;
    QStringList calls;

    qsizetype slotCount() const override { return stillsPerSlot.size(); }
    qsizetype slotIndex() const override { return selectedSlot; }
    qsizetype stillIndex() const override { return shownStill; }
    std::optional<qsizetype> currentSlotStillCount() const override {
        if (selectedSlot < 0 || selectedSlot >= stillsPerSlot.size())
            return std::nullopt;
        return stillsPerSlot.at(selectedSlot);
    }
    bool dayMixIsEmpty() const override { return noDayMix; }
    void jumpToSlot(qsizetype index) override {
        calls << QStringLiteral("jumpToSlot %1").arg(index);
        if (index != selectedSlot)
            shownStill = 0;
        selectedSlot = index;
    }
    void setStillIndex(qsizetype index) override {
        calls << QStringLiteral("setStillIndex %1").arg(index);
        shownStill = index;
    }
    void reloadResettingSelection() override { calls << QStringLiteral("reload"); }
};

// The shell's windows as scripting sees them.
class FakeWindows : public ScriptWindowAccess {
public:
    bool visible = true;
    bool canShow = true;
    std::variant<QImage, WindowShotError> grab = WindowShotError::noWindow;
    QStringList calls;

    bool isReplayWindowVisible() const override { return visible; }
    bool canShowReplayWindow() const override { return canShow; }
    bool showReplayWindow() override {
        calls << QStringLiteral("showReplayWindow");
        return canShow;
    }
    std::variant<QImage, WindowShotError> grabMainWindow() override { return grab; }
};

// A simulated desktop with the process-wide scripting references cleared
// before and after each test.
class ScriptingFixture : public ::testing::Test {
protected:
    ScriptingFixture() { world.clock.setNow(Date(1738314300.0)); } // 2025-01-31 09:05 UTC

    void SetUp() override {
        clearReferences();
        // The open replay is whatever session the test holds.
        scriptingReplayLookup() = [this]() -> ScriptReplayAccess * { return session.get(); };
    }
    void TearDown() override { clearReferences(); }

    static void clearReferences() {
        scriptingModel().clear();
        scriptingReplayLookup() = {};
        scriptingWindows() = nullptr;
    }

    // A model past setup, published to scripting with a fake window.
    AppModel &makeModel(bool setupDone = true) {
        model = std::make_unique<AppModel>(world.platform);
        model->setHasCompletedOnboarding(setupDone);
        scriptingModel() = model.get();
        scriptingWindows() = &windows;
        return *model;
    }
    FakeReplaySession &openReplay(QList<qsizetype> stillsPerSlot) {
        session = std::make_unique<FakeReplaySession>();
        session->stillsPerSlot = std::move(stillsPerSlot);
        return *session;
    }

    static StillSample still(double at, const QString &app) {
        StillSample s;
        s.id = QUuid::createUuid();
        s.capturedAt = Date(at);
        s.appName = app;
        s.setFileName(QStringLiteral("still.jpg"));
        return s;
    }

    TimeZoneOverride utc{QTimeZone::utc()};
    SimWorld world;
    FakeWindows windows;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<FakeReplaySession> session;
};

} // namespace velmora::testing
