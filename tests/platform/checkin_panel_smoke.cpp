// The check-in panel on a live (virtual) display with a window manager:
// shown without taking the keyboard, taking it when its card is clicked,
// letting clicks beside the card (and anywhere once it fades) through, and
// ending its prompt when the window manager closes it. Run by
// tests/run-x11-smoke.sh.
#include "checkin/CheckInPanel.h"
#include "checkin/CheckInTextField.h"
#include "checkin/PanelCheckInPresenter.h"
#include "platform/Displays.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/sim/SimScheduler.h"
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
#include <xcb/xcb.h>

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
    // Only for the picture's looks (nothing is checked on it): the last
    // paint reaches the screen.
    QTest::qWait(500);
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

    // Above the bottom of the free area, centred in it, once the window
    // manager has placed it.
    const auto placed = [&] {
        const QRect frame = panel->frameGeometry();
        return frame.bottom() + 1 == int(free.y() + free.height()) - 20 &&
               frame.x() + frame.width() / 2 == int(free.center().x());
    };
    EXPECT_TRUE(QTest::qWaitFor(placed, 15000)) << panel->frameGeometry().x() << "," << panel->frameGeometry().y()
                                                << " " << panel->frameGeometry().width() << "x"
                                                << panel->frameGeometry().height();
    // The front window keeps the keyboard.
    EXPECT_TRUE(front.isActiveWindow());
    EXPECT_FALSE(panel->isActiveWindow());
    saveScreenshot(QStringLiteral("checkin-panel-shown.png"));

    // A click above the card, inside the panel's rectangle, reaches the
    // window below. The click comes from another client: the panel's input
    // shape must have reached the server before it.
    QGuiApplication::sync();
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

namespace {

// Clicks, keys and closes go through the window manager, which a busy
// machine can hold up for seconds.
constexpr int kWaitMs = 30000;

// The panel on the live display, its time moving only when the test moves
// it: a fade or a pause in typing lasts as long as the test needs. A window
// behind covers the screen and counts the clicks that reach it.
struct PausedTimeRig {
    PausedTimeRig() : platform(services.platform()), presenter(clock, scheduler, *platform.displays) {
        front.setWindowTitle(QStringLiteral("Front"));
        front.setGeometry(QGuiApplication::primaryScreen()->geometry().adjusted(0, 0, 0, -1));
        front.show();
        front.activateWindow();
    }
    // Shows the prompt and runs it through to the note field.
    void showInput() {
        presenter.show(
            {Date(0), QStringLiteral("What did you work on just now?"), std::nullopt, std::nullopt},
            [this](const QString &text) { saved.append(text); }, [this] { ++dismissed; });
        ASSERT_NE(panel(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel(), kWaitMs));
        scheduler.advance(0.24);
        scheduler.advance(3);
        ASSERT_EQ(presenter.presentation()->phase(), CheckInPresentation::Phase::input);
        QCoreApplication::processEvents();
    }
    CheckInPanel *panel() const { return presenter.panel(); }
    CheckInTextField *field() const { return panel()->findChild<CheckInTextField *>(); }
    // A point on the card's margin left of the note field, on the screen.
    QPoint cardMargin() const {
        const QPoint fieldCentre = field()->mapToGlobal(field()->rect().center());
        return {panel()->mapToGlobal(QPoint(10, 0)).x(), fieldCentre.y()};
    }
    // Clicks the card so the note field takes the keyboard, and types.
    void typeIntoCard(const QString &text) {
        ASSERT_TRUE(clickAt(cardMargin()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return field()->hasFocus() && panel()->isActiveWindow(); }, kWaitMs));
        if (text.isEmpty())
            return;
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), text});
        ASSERT_TRUE(QTest::qWaitFor([&] { return field()->toPlainText() == text; }, kWaitMs));
    }

    LinuxPlatform services;
    Platform platform;
    SimClock clock;
    SimScheduler scheduler{clock};
    PanelCheckInPresenter presenter;
    FrontWindow front;
    QStringList saved;
    int dismissed = 0;
};

// A compositing manager of its own for the test's life, so the panel fades.
class CompositingManager {
public:
    CompositingManager() { m_process.start(QStringLiteral("xcompmgr"), {}); }
    ~CompositingManager() {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
};

// Asks the window manager to close `window`, as a taskbar or a pager does.
void closeAsATaskbarDoes(WId window) {
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const QByteArray name = "_NET_CLOSE_WINDOW";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, name.size(), name.constData()), nullptr);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = atom ? atom->atom : XCB_ATOM_NONE;
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = 2; // from a pager or taskbar
    std::free(atom);
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(c);
    xcb_disconnect(c);
}

} // namespace

// Once the panel starts to fade, a click where its card is still drawn
// reaches the window below: the note field, the panel and its save control
// take none of it.
TEST(CheckInPanelSmoke, AFadingPanelLetsEveryClickThrough) {
    VELMORA_REQUIRE_TOOL("xdotool");
    VELMORA_REQUIRE_TOOL("xcompmgr");
    CompositingManager compositor;
    PausedTimeRig t;
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.platform.displays->compositingManagerRuns(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t.front, kWaitMs));
    t.showInput();
    auto *save = t.panel()->findChild<QWidget *>(QStringLiteral("checkin.save"));
    ASSERT_NE(save, nullptr);
    const QPoint targets[] = {t.field()->mapToGlobal(t.field()->rect().center()),
                              save->mapToGlobal(save->rect().center())};

    t.presenter.hide();
    t.scheduler.advance(0.09); // half way through the fade
    // The clicks come from another client: the panel's new input shape must
    // have reached the server before them.
    QGuiApplication::sync();
    ASSERT_GT(t.panel()->windowOpacity(), 0.1);
    int presses = 0;
    for (const QPoint &target : targets) {
        // The card is still drawn there.
        EXPECT_TRUE(t.panel()->mask().contains(t.panel()->mapFromGlobal(target)));
        ASSERT_TRUE(clickAt(target));
        ++presses;
        EXPECT_TRUE(QTest::qWaitFor([&] { return t.front.presses == presses; }, kWaitMs));
        EXPECT_EQ(t.front.lastPress, target);
    }
    EXPECT_FALSE(t.panel()->isActiveWindow());
    EXPECT_FALSE(t.field()->hasFocus());
    EXPECT_TRUE(t.saved.isEmpty());
    t.scheduler.advance(0.1);
    EXPECT_FALSE(t.panel()->isVisible());
}

// A block takes the prompt away while the user types into it; Escape then
// dismisses it, which the service is told of, and what was typed goes.
TEST(CheckInPanelSmoke, EscapeInAWithdrawnPanelDismissesIt) {
    VELMORA_REQUIRE_TOOL("xdotool");
    PausedTimeRig t;
    t.showInput();
    t.typeIntoCard(QStringLiteral("Half a tho"));
    QStringList gone;
    t.presenter.hide([&](const QString &typed) { gone.append(typed); });
    QCoreApplication::processEvents();
    ASSERT_TRUE(t.panel()->isVisible()); // the typing has not paused
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.dismissed == 1; }, kWaitMs));
    t.scheduler.advance(0.2);
    EXPECT_FALSE(t.panel()->isVisible());
    EXPECT_TRUE(gone.isEmpty());
    EXPECT_TRUE(t.saved.isEmpty());
}

// The window manager closes the panel: with a note typed into it the note is
// saved, without one the prompt is dismissed.
TEST(CheckInPanelSmoke, APanelClosedByTheWindowManagerEndsItsPrompt) {
    VELMORA_REQUIRE_TOOL("xdotool");
    const struct {
        const char *name;
        QString typed;
        bool byKeys; // Alt+F4 in the panel, else a taskbar's close
        QStringList saved;
        int dismissed;
    } cases[] = {
        {"Alt+F4 after typing", QStringLiteral("Wrote tests"), true, {QStringLiteral("Wrote tests")}, 0},
        {"Alt+F4, nothing typed", QString(), true, {}, 1},
        {"taskbar close", QString(), false, {}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PausedTimeRig t;
        t.showInput();
        if (c.byKeys) {
            t.typeIntoCard(c.typed);
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")});
        } else {
            // A taskbar offers the close once the window manager has taken the window in.
            const QString id = QString::number(t.panel()->winId());
            ASSERT_TRUE(QTest::qWaitFor([&] {
                return output(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_STATE")})
                    .contains(QStringLiteral("Normal"));
            }, kWaitMs));
            // A busy window manager may still be settling the panel in and drop
            // the request, as a user's click on a taskbar can be lost: ask again
            // until the prompt ends.
            const WId window = t.panel()->winId();
            EXPECT_TRUE(QTest::qWaitFor([&] {
                if (t.saved.size() + t.dismissed > 0)
                    return true;
                closeAsATaskbarDoes(window);
                QTest::qWait(1000);
                return t.saved.size() + t.dismissed > 0;
            }, kWaitMs));
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return t.saved.size() + t.dismissed > 0; }, kWaitMs));
        EXPECT_EQ(t.saved, c.saved);
        EXPECT_EQ(t.dismissed, c.dismissed);
    }
}
