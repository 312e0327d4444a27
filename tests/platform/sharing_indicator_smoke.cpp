// A browser's screen-sharing indicator on a live (virtual) display keeps
// check-ins away: the real window list, read as the check-in gate reads it.
// Run by tests/run-x11-smoke.sh.
#include "TestFiles.h"
#include "checkin/FakeCheckInModel.h"
#include "checkin/FocusCheckInService.h"
#include "platform/linux/LinuxPlatform.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

class NoPresenter final : public FocusCheckInPresenter {
public:
    void show(const FocusCheckInController::Prompt &, std::function<void(const QString &)>,
              std::function<void()>) override {}
    void hide(std::function<void(const QString &)>) override {}
    void setTitle(const QString &) override {}
};

} // namespace

TEST(SharingIndicatorSmoke, ABrowsersSharingIndicatorBlocksCheckIns) {
    // The browser as a desktop entry names it, so the window is known as the
    // browser's through its WM_CLASS.
    QTemporaryDir data;
    writeFile(data.path() + "/applications/firefox-esr.desktop",
              "[Desktop Entry]\nType=Application\nName=Firefox ESR\nExec=firefox-esr\nStartupWMClass=firefox\n");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());

    {
        LinuxPlatform services;
        FakeCheckInModel model;
        FocusCheckInService service(&model, services.platform(), std::make_unique<NoPresenter>());
        const auto screenSharingNow = [&] { return service.checkInSignals().screenSharing; };
        EXPECT_EQ(screenSharingNow(), FocusCheckInSignal::clear);

        QProcess indicator;
        indicator.start(QStringLiteral("xmessage"),
                        {QStringLiteral("-geometry"), QStringLiteral("300x40+400+0"), QStringLiteral("-name"),
                         QStringLiteral("firefox"), QStringLiteral("-title"),
                         QStringLiteral("Firefox \u2014 Sharing Indicator"), QStringLiteral("sharing")});
        ASSERT_TRUE(indicator.waitForStarted());
        EXPECT_TRUE(QTest::qWaitFor([&] { return screenSharingNow() == FocusCheckInSignal::active; }, 15000));
        EXPECT_TRUE(service.gate().shouldBlock());

        indicator.kill();
        indicator.waitForFinished();
        EXPECT_TRUE(QTest::qWaitFor([&] { return screenSharingNow() == FocusCheckInSignal::clear; }, 15000));
    }
    if (oldData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
}
