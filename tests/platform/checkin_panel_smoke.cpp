// The check-in panel on a live (virtual) display with a window manager:
// shown without taking the keyboard, taking it when its card is clicked,
// and letting clicks beside the card through. Run by tests/run-x11-smoke.sh.
#include "checkin/CheckInPanel.h"
#include "checkin/CheckInTextField.h"
#include "checkin/PanelCheckInPresenter.h"
#include "platform/Displays.h"
#include "platform/linux/LinuxPlatform.h"
#include "Requirements.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// A plain window that counts the presses it receives.
class FrontWindow : public QWidget {
public:
    int presses = 0;
    QPoint lastPress;

protected:
    void mousePressEvent(QMouseEvent *event) override {
        ++presses;
        lastPress = event->globalPosition().toPoint();
    }
};

// Moves the real pointer and clicks, through the X server.
bool clickAt(const QPoint &point) {
    const int status = QProcess::execute(QStringLiteral("xdotool"),
                                         {QStringLiteral("mousemove"), QString::number(point.x()),
                                          QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")});
    return status == 0;
}

void saveScreenshot(const QString &name) {
    const QString folder = qEnvironmentVariable("VELMORA_SMOKE_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + name);
}

} // namespace

TEST(CheckInPanelSmoke, ShowsWithoutFocusTakesItOnClickAndLetsClicksThrough) {
    VELMORA_REQUIRE_TOOL("xdotool");
    LinuxPlatform services;
    const Platform platform = services.platform();
    const QList<Screen> screens = platform.displays->screens();
    ASSERT_FALSE(screens.isEmpty());
    const QRectF free = visibleFrame(screens.first(), platform.displays->workArea());

    FrontWindow front;
    front.setWindowTitle(QStringLiteral("Front"));
    front.setGeometry(screens.first().frame.toRect().adjusted(0, 0, 0, -1));
    front.show();
    front.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front, 5000));

    PanelCheckInPresenter presenter(platform);
    QString saved;
    int dismissed = 0;
    presenter.show(
        {Date(0), QStringLiteral("What did you work on just now?"), std::nullopt, std::nullopt},
        [&](const QString &text) { saved = text; }, [&] { ++dismissed; });
    CheckInPanel *panel = presenter.panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, 5000));
    // With a folder for them, frames of the entrance 40 ms apart.
    // Only the panel's part of the screen is grabbed, and the files are
    // written after, so the frames keep their pace.
    if (const QString folder = qEnvironmentVariable("VELMORA_SMOKE_SHOTS"); !folder.isEmpty()) {
        QList<QPixmap> frames;
        const QRect area = panel->frameGeometry();
        QElapsedTimer clock;
        clock.start();
        for (int frame = 0; frame < 16; ++frame) {
            frames.append(QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                                      area.height()));
            QTest::qWait(int(std::max<qint64>(0, (frame + 1) * 40 - clock.elapsed())));
        }
        QDir().mkpath(folder);
        for (int frame = 0; frame < frames.size(); ++frame)
            frames[frame].save(folder + QStringLiteral("/checkin-entrance-%1.png").arg(frame * 40, 4, 10, QLatin1Char('0')));
    }
    // Entrance, then the reveal of six words, then the note field.
    QTRY_VERIFY_WITH_TIMEOUT(presenter.presentation()->phase() == CheckInPresentation::Phase::input, 5000);
    QTest::qWait(300);

    const QRect frame = panel->frameGeometry();
    EXPECT_EQ(frame.bottom() + 1, int(free.y() + free.height()) - 20);
    EXPECT_EQ(frame.x() + frame.width() / 2, int(free.center().x()));
    // The front window keeps the keyboard.
    EXPECT_TRUE(front.isActiveWindow());
    EXPECT_FALSE(panel->isActiveWindow());
    QTest::qWait(500);
    saveScreenshot(QStringLiteral("checkin-panel-shown.png"));

    // A click above the card, inside the panel's rectangle, reaches the
    // window below.
    const QPoint above = panel->mapToGlobal(QPoint(panel->width() / 2, 20));
    ASSERT_TRUE(clickAt(above));
    QTRY_COMPARE_WITH_TIMEOUT(front.presses, 1, 3000);
    EXPECT_EQ(front.lastPress, above);

    // A click on the card's margin gives the note field the keyboard.
    const QRect box = presenter.container()->currentHitBox();
    const QPoint margin = panel->mapToGlobal(QPoint(8, box.bottom() - 8));
    ASSERT_TRUE(clickAt(margin));
    auto *field = panel->findChild<CheckInTextField *>();
    ASSERT_NE(field, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(panel->isActiveWindow(), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), 3000);
    EXPECT_EQ(front.presses, 1);

    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("Wrote tests")});
    QTRY_COMPARE_WITH_TIMEOUT(field->toPlainText(), QStringLiteral("Wrote tests"), 3000);
    saveScreenshot(QStringLiteral("checkin-panel-typing.png"));
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    QTRY_COMPARE_WITH_TIMEOUT(saved, QStringLiteral("Wrote tests"), 3000);
    EXPECT_EQ(dismissed, 0);
    presenter.hide();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 3000);
}

namespace {

// What `tool` prints for these arguments.
QString output(const QString &tool, const QStringList &arguments) {
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool viewable(const QWidget *window) {
    return output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->winId())})
        .contains(QStringLiteral("Map State: IsViewable"));
}

} // namespace

// A prompt stays in view when the user switches to another desktop.
TEST(CheckInPanelSmoke, ThePanelShowsOnEveryDesktop) {
    VELMORA_REQUIRE_TOOL("xdotool");
    VELMORA_REQUIRE_TOOL("xwininfo");
    LinuxPlatform services;
    const Platform platform = services.platform();
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("set_num_desktops"), QStringLiteral("2")});
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("set_desktop"), QStringLiteral("0")});

    QWidget other;
    other.setWindowTitle(QStringLiteral("Other"));
    other.resize(300, 200);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, 5000));

    PanelCheckInPresenter presenter(platform);
    presenter.show({Date(0), QStringLiteral("What did you work on just now?"), std::nullopt, std::nullopt},
                   [](const QString &) {}, [] {});
    CheckInPanel *panel = presenter.panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, 5000));
    EXPECT_TRUE(output(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(panel->winId()),
                                                 QStringLiteral("_NET_WM_DESKTOP")})
                    .contains(QStringLiteral("= 4294967295")));

    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("set_desktop"), QStringLiteral("1")});
    // The window manager hides the other desktop's windows and keeps the panel.
    QTRY_VERIFY_WITH_TIMEOUT(!viewable(&other), 5000);
    EXPECT_TRUE(viewable(panel));
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("set_desktop"), QStringLiteral("0")});
    QTRY_VERIFY_WITH_TIMEOUT(viewable(&other), 5000);
    EXPECT_TRUE(viewable(panel));
    presenter.hide();
}
