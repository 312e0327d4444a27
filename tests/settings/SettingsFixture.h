#pragma once

#include "shell/ShellFixture.h"

#include "settings/PermissionRequests.h"
#include "shell/VelmoraApp.h"
#include "shell/VelmoraRoot.h"
#include "settings/SettingsGear.h"
#include "settings/SettingsPopover.h"

#include <QApplication>
#include <QMainWindow>
#include <memory>

namespace velmora::testing {

// The whole shell on the simulated desktop: one main window with its root and
// gear.
class SettingsFixture : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        screenRecordingRequested() = false;
    }
    void TearDown() override {
        shell.reset();
        ShellFixture::TearDown();
    }

    AppModel &startShell() {
        AppModel &m = makeModel();
        shell = std::make_unique<VelmoraApp>(m);
        settle();
        return m;
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    static VelmoraRoot *root() {
        auto *window = qobject_cast<QMainWindow *>(findReplayWindow());
        return window ? qobject_cast<VelmoraRoot *>(window->centralWidget()) : nullptr;
    }
    static SettingsGear *gear() { return root() ? root()->gear() : nullptr; }
    void advance(double seconds) { world.clock.setNow(world.clock.now().addingTimeInterval(seconds)); }

    std::unique_ptr<VelmoraApp> shell;
};

} // namespace velmora::testing
