#pragma once

#include "model/AppModel.h"
#include "shell/ReplayWindowLocator.h"
#include "core/TimeZoneOverride.h"
#include "platform/sim/SimWorld.h"
#include "replay/session/DayReplaySession.h"
#include "scripting/ScriptingReferences.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace velmora::testing {

// A model on the simulated desktop, made the shared one, with the
// process-wide window state cleared before and after each test.
class ShellFixture : public ::testing::Test {
protected:
    ShellFixture() { world.clock.setNow(Date(1738314300.0)); } // 2025-01-31 09:05 UTC

    void SetUp() override { resetProcessState(); }
    void TearDown() override {
        // Windows the shell opened are owned by nobody; menus die with them.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!w->parentWidget())
                windows.append(w);
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
        QApplication::processEvents();
        AppModel::setShared(nullptr);
        resetProcessState();
    }

    AppModel &makeModel() {
        model = std::make_unique<AppModel>(world.platform);
        AppModel::setShared(model.get());
        return *model;
    }

    static void resetProcessState() {
        storedOpenWindowAction().reset();
        lastReplayOpenRequest().reset();
        scriptingModel().clear();
        scriptingSession().clear();
    }

    TimeZoneOverride utc{QTimeZone::utc()};
    SimWorld world;
    std::unique_ptr<AppModel> model;
};

} // namespace velmora::testing
