#include "model/AppModel.h"
#include "core/TimeZoneOverride.h"
#include "capture/AccessibilityTape.h"
#include "platform/sim/SimWorld.h"
#include "QtPrinting.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

using N = AccessibilityNotification;
using Fields = SimAccessibilityBackend::Fields;

// 2025-01-31 09:05:00 UTC.
constexpr double kMorning = 1738314300.0;

const FrontApplication editorApp{100, "Editor", "org.example.Editor"};
const FrontApplication mailApp{200, "Mail", "org.example.Mail"};
const FrontApplication vaultApp{300, "1Password", "com.1password.1password"}; // excluded out of the box
const FrontApplication keePassXC{400, "KeePassXC", "org.keepassxc.KeePassXC"};  // likewise

class AccessibilityTapeTest : public ::testing::Test {
protected:
    AccessibilityTapeTest() {
        world.clock.setNow(Date(kMorning));
        world.accessibility.trusted = true;
        world.allowAccessibility();
        for (const FrontApplication &app : {editorApp, mailApp, vaultApp, keePassXC})
            world.accessibilityBackend.addApplication(app.pid, app.name);
    }

    SimAccessibilityBackend &ax() { return world.accessibilityBackend; }

    // The model, and with it the tape, as the program starts them.
    void launch() {
        model = std::make_unique<AppModel>(world.platform);
        tape = model->tapeRecorder();
    }
    // Launches with nothing in front, so the tape starts empty.
    void launchIdle() {
        world.workspace.front.reset();
        launch();
    }

    // An app comes to the front, as the desktop reports it.
    void bringToFront(const FrontApplication &app) {
        world.workspace.front = app;
        ax().activate(app);
    }
    // A window of `pid` titled `title`.
    static WindowInfo window(qint64 pid, const QString &title) {
        WindowInfo w;
        w.number = quint32(pid * 10);
        w.ownerPid = pid;
        w.title = title;
        w.layer = 0;
        w.bounds = QRectF(200, 100, 900, 700);
        return w;
    }
    // A window of `pid` in front of everything else, titled `title`.
    void showWindow(qint64 pid, const QString &title) { world.windows.windows = QList<WindowInfo>{window(pid, title)}; }
    std::shared_ptr<SimAccessibilityElement> field(const QString &name, const QString &title,
                                                   const QString &role = QStringLiteral("AXTextField"),
                                                   const QString &subrole = QString()) {
        return ax().element(name, Fields{role, subrole, title, {}, {}});
    }
    void post(qint64 pid, N notification, const std::shared_ptr<SimAccessibilityElement> &element) {
        ax().post(pid, notification, element);
        world.scheduler.runDue(); // the hand-over to the main thread
    }
    void settle() { world.scheduler.advance(1.0); }
    // Ends one case of a table: the model goes, and with it what it stored.
    void finish() {
        model.reset();
        tape = nullptr;
        QFile::remove(world.supportPath() + "/tape.json");
        for (const auto &app : ax().applications)
            app->focused = nullptr;
        world.windows.windows = QList<WindowInfo>{};
        ax().secureEventInput = false;
    }

    // The tape as "kind|app|role|title".
    QStringList taped() {
        QStringList out;
        for (const TapeEvent &e : model->tape())
            out << rawValue(e.kind) + "|" + e.appName + "|" + e.role + "|" + e.title;
        return out;
    }
    bool wasRead(const QString &element, const QString &attribute) {
        return ax().reads.contains(element + "." + attribute);
    }
    bool anyWordsRead(const QString &element) {
        return wasRead(element, "AXTitle") || wasRead(element, "AXDescription") ||
               wasRead(element, "AXPlaceholderValue");
    }
    TimeZoneOverride utc{QTimeZone::utc()};
    SimWorld world;
    std::unique_ptr<AppModel> model;
    AccessibilityTape *tape = nullptr;
};

// The model's first trust check runs before the tape has its model: what the
// tape notes then is dropped, though its key stays. The model's own rule then
// records the front app again only if the focus read moved the key on, and
// with it the focused field once more.
TEST_F(AccessibilityTapeTest, LaunchAlreadyTrustedDropsWhatCameBeforeTheModel) {
    struct Case {
        const char *name;
        bool trustedAtLaunch;
        bool focusedField;
        QStringList expected;
    } cases[] = {
        {"trusted, a field has the focus", true, true, {"frontmost|Editor||", "focus|Editor|AXTextField|Search"}},
        {"trusted, nothing focused", true, false, {}},
        {"granted after launch", false, true, {"frontmost|Editor||", "focus|Editor|AXTextField|Search"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        world.accessibility.trusted = c.trustedAtLaunch;
        world.workspace.front = editorApp;
        ax().applications[editorApp.pid]->focused = c.focusedField ? field("search", "Search") : nullptr;
        launch();
        if (!c.trustedAtLaunch) {
            EXPECT_FALSE(tape->isObserving());
            world.accessibility.trusted = true;
            world.allowAccessibility();
            model->refreshAccessibilityTrust();
        }
        EXPECT_EQ(taped(), c.expected);
        EXPECT_TRUE(model->accessibilityTrusted());
        EXPECT_TRUE(tape->isRecording);
        EXPECT_EQ(ax().observedPids(), QList<qint64>{editorApp.pid});
        EXPECT_EQ(ax().notificationsOf(editorApp.pid),
                  (QList<N>{N::focusedElementChanged, N::applicationActivated, N::menuItemSelected}));
        finish();
        EXPECT_TRUE(ax().observedPids().isEmpty()) << "the observer goes with the tape";
    }
}

TEST_F(AccessibilityTapeTest, FocusChangesAreDebouncedAndAMenuChoiceCancelsAWaitingOne) {
    struct Step {
        double after; // seconds since the previous step
        N notification;
        const char *title;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
        QStringList expected;
    } cases[] = {
        {"three fields within 280 ms: the last one",
         {{0, N::focusedElementChanged, "First"}, {0.1, N::focusedElementChanged, "Second"},
          {0.1, N::focusedElementChanged, "Third"}},
         {"focus|Editor|AXTextField|Third"}},
        {"further apart than 280 ms: each one",
         {{0, N::focusedElementChanged, "First"}, {0.3, N::focusedElementChanged, "Second"}},
         {"focus|Editor|AXTextField|First", "focus|Editor|AXTextField|Second"}},
        {"a menu choice within 280 ms: only the menu",
         {{0, N::focusedElementChanged, "Search"}, {0.2, N::menuItemSelected, "Save"}},
         {"menu|Editor|AXMenuItem|Save"}},
        {"the app activated again: its focused field, debounced",
         {{0, N::applicationActivated, "Search"}}, {"focus|Editor|AXTextField|Search"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        launchIdle();
        bringToFront(editorApp);
        const qsizetype before = model->tape().size();
        for (const Step &s : c.steps) {
            world.scheduler.advance(s.after);
            const QString role = s.notification == N::menuItemSelected ? QString() : QStringLiteral("AXTextField");
            auto element = field(s.title, s.title, role);
            if (s.notification == N::applicationActivated) {
                ax().applications[editorApp.pid]->focused = element;
                post(editorApp.pid, s.notification, ax().applications[editorApp.pid]);
            } else {
                post(editorApp.pid, s.notification, element);
            }
        }
        world.scheduler.advance(0.279);
        const QStringList early = taped().mid(before);
        settle();
        EXPECT_EQ(taped().mid(before), c.expected);
        if (!c.expected.first().startsWith("menu"))
            EXPECT_LT(early.size(), c.expected.size()) << "the last focus waits the full 280 ms";
        finish();
    }
}

// Only an event that differs from the one before is recorded, whatever its kind.
TEST_F(AccessibilityTapeTest, RepeatsOfTheLastEventAreDropped) {
    launchIdle();
    bringToFront(editorApp);
    bringToFront(mailApp);
    bringToFront(editorApp);
    EXPECT_EQ(taped(), (QStringList{"frontmost|Editor||", "frontmost|Mail||", "frontmost|Editor||"}));
    EXPECT_EQ(model->tape().last().bundleID, "org.example.Editor");

    const auto search = field("search", "Search");
    post(editorApp.pid, N::focusedElementChanged, search);
    settle();
    post(editorApp.pid, N::focusedElementChanged, search);
    settle();
    auto untitledItem = ax().element("item", Fields{{}, {}, "Save", {}, {}});
    post(editorApp.pid, N::menuItemSelected, untitledItem);
    post(editorApp.pid, N::menuItemSelected, untitledItem);
    EXPECT_EQ(taped().mid(3), (QStringList{"focus|Editor|AXTextField|Search", "menu|Editor|AXMenuItem|Save"}));
    EXPECT_EQ(tape->lastKey(), "menu|Editor|AXMenuItem|Save");

    // A pause keeps the last key: resuming records the front app only
    // because something else came last.
    world.screenCapture.granted = true;
    world.allowScreenRecording();
    model->updateScreenRecordingStatus(true);
    model->togglePause();
    EXPECT_FALSE(tape->isRecording);
    EXPECT_FALSE(tape->isObserving());
    model->togglePause();
    EXPECT_EQ(taped().last(), "frontmost|Editor||");
    EXPECT_TRUE(tape->isObserving());
}

// A password field is never recorded and its words are never read; while
// the desktop's secure input is on no notification is read at all. App
// switches are still recorded.
TEST_F(AccessibilityTapeTest, SecureFieldsAndSecureInputRecordNoFocusOrMenu) {
    struct Case {
        const char *name;
        QString role;
        QString subrole;
        bool secureInput;
    } cases[] = {
        {"secure text field role", "AXSecureTextField", "", false},
        {"secure text field subrole", "AXTextField", "AXSecureTextField", false},
        {"a role that says secure", "SecureEntry", "", false},
        {"a subrole that says SECURE", "AXTextField", "SearchSECUREField", false},
        {"an ordinary field under secure input", "AXTextField", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        launchIdle();
        bringToFront(editorApp);
        ax().reads.clear();
        ax().secureEventInput = c.secureInput;
        auto password = ax().element("password", Fields{c.role, c.subrole, "Account password", "desc", "hint"});
        post(editorApp.pid, N::focusedElementChanged, password);
        post(editorApp.pid, N::menuItemSelected, password);
        settle();
        EXPECT_EQ(taped(), QStringList{"frontmost|Editor||"});
        EXPECT_FALSE(anyWordsRead("password")) << ax().reads.join(", ").toStdString();
        if (c.secureInput)
            EXPECT_TRUE(ax().reads.isEmpty()) << "nothing is read under secure input";

        ax().applications[mailApp.pid]->focused = password;
        bringToFront(mailApp);
        EXPECT_EQ(taped(), (QStringList{"frontmost|Editor||", "frontmost|Mail||"}));
        if (!c.secureInput)
            EXPECT_FALSE(anyWordsRead("password"));
        finish();
    }
}

TEST_F(AccessibilityTapeTest, AnExcludedAppIsNeitherRecordedNorObserved) {
    launchIdle();
    bringToFront(editorApp);
    bringToFront(vaultApp);
    EXPECT_FALSE(tape->isObserving());
    EXPECT_TRUE(ax().observedPids().isEmpty());
    post(vaultApp.pid, N::focusedElementChanged, field("secret", "Secret"));
    // Every capture tick retries an unobserved tape; the excluded app stays unobserved.
    tape->refresh();
    settle();
    EXPECT_FALSE(tape->isObserving());
    EXPECT_EQ(taped(), QStringList{"frontmost|Editor||"});
    bringToFront(keePassXC);
    post(keePassXC.pid, N::focusedElementChanged, field("master", "Master password"));
    settle();
    EXPECT_FALSE(tape->isObserving());
    EXPECT_EQ(taped(), QStringList{"frontmost|Editor||"});

    bringToFront(mailApp);
    EXPECT_EQ(taped(), (QStringList{"frontmost|Editor||", "frontmost|Mail||"}));
    EXPECT_EQ(ax().observedPids(), QList<qint64>{mailApp.pid});

    // A refused observer leaves the tape unobserved; the next tick tries again.
    tape->stopObserving();
    ax().refusedPids.insert(mailApp.pid);
    tape->refresh();
    EXPECT_FALSE(tape->isObserving());
    ax().refusedPids.clear();
    tape->refresh();
    EXPECT_EQ(ax().observedPids(), QList<qint64>{mailApp.pid});
}

// An excluded app or window in front is not taped, and the tape forgets what
// came last: a return to the app before it is taped again, so the tape does
// not read as if that app stayed in front all along.
TEST_F(AccessibilityTapeTest, AReturnFromAnExcludedAppOrWindowIsTaped) {
    struct Case {
        const char *name;
        bool focusedField;              // the Editor has a focused field throughout
        std::function<void()> excluded; // what takes the front meanwhile
        QStringList expected;
    } cases[] = {
        {"two excluded apps", false,
         [this] {
             bringToFront(vaultApp);
             bringToFront(keePassXC);
         },
         {"frontmost|Editor||", "frontmost|Editor||"}},
        {"an excluded app, found again by a capture tick", false,
         [this] {
             bringToFront(vaultApp);
             tape->refresh();
         },
         {"frontmost|Editor||", "frontmost|Editor||"}},
        {"an excluded app, with the Editor's focused field", true, [this] { bringToFront(vaultApp); },
         {"frontmost|Editor||", "focus|Editor|AXTextField|Search", "frontmost|Editor||",
          "focus|Editor|AXTextField|Search"}},
        {"an excluded window of another app", false,
         [this] {
             showWindow(mailApp.pid, "Private notes");
             bringToFront(mailApp);
         },
         {"frontmost|Editor||", "frontmost|Editor||"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        launchIdle();
        // Mail's private windows are excluded; the other two apps wholly, out of the box.
        model->addPrivacyExclusion(
            PrivacyExclusion{QUuid::createUuid(), "Mail", "org.example.Mail", "Private", {}, {}});
        ax().applications[editorApp.pid]->focused = c.focusedField ? field("search", "Search") : nullptr;
        showWindow(editorApp.pid, "Draft");
        bringToFront(editorApp);
        c.excluded();
        settle();
        showWindow(editorApp.pid, "Draft");
        bringToFront(editorApp);
        settle();
        EXPECT_EQ(taped(), c.expected);
        EXPECT_EQ(ax().observedPids(), QList<qint64>{editorApp.pid});
        model->removePrivacyExclusion(model->privacyExclusions().last().id);
        finish();
    }
}

// Within one app: an excluded window's focused controls are not taped, and
// the same control focused again in the window before is.
TEST_F(AccessibilityTapeTest, AReturnFromAnExcludedWindowOfTheSameAppIsTaped) {
    launchIdle();
    model->addPrivacyExclusion(PrivacyExclusion{QUuid::createUuid(), "Editor", "org.example.Editor", "Private",
                                                {}, {}});
    showWindow(editorApp.pid, "Draft");
    bringToFront(editorApp);
    const auto search = field("search", "Search");
    post(editorApp.pid, N::focusedElementChanged, search);
    settle();
    showWindow(editorApp.pid, "Private notes");
    post(editorApp.pid, N::focusedElementChanged, field("body", "Body"));
    settle();
    showWindow(editorApp.pid, "Draft");
    post(editorApp.pid, N::focusedElementChanged, search);
    settle();
    EXPECT_EQ(taped(), (QStringList{"frontmost|Editor||", "focus|Editor|AXTextField|Search",
                                    "focus|Editor|AXTextField|Search"}));
}

// A switch can reach the tape late or never: its activation came while the
// trust could not be read, or it was never reported (the active window
// changed again before it was read). The tape then still observes the app
// before; the next capture tick tapes the app in front, once.
TEST_F(AccessibilityTapeTest, ASwitchTheTapeMissedIsTapedByTheNextCaptureTick) {
    struct Case {
        const char *name;
        bool reported;
    } cases[] = {
        {"never reported", false},
        {"reported while the trust could not be read", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        launchIdle();
        bringToFront(editorApp);
        world.workspace.front = mailApp;
        if (c.reported) {
            world.accessibility.trusted = false;
            ax().activate(mailApp);
            world.accessibility.trusted = true;
        }
        EXPECT_EQ(taped(), QStringList{"frontmost|Editor||"});
        model->refreshAccessibilityTrust(); // as every capture tick does
        EXPECT_EQ(taped(), (QStringList{"frontmost|Editor||", "frontmost|Mail||"}));
        EXPECT_EQ(ax().observedPids(), QList<qint64>{mailApp.pid});
        model->refreshAccessibilityTrust();
        EXPECT_EQ(taped().size(), 2) << "taped once";
        finish();
    }
}

// An app that comes to the front is judged by its own window, also when the
// activation is handled while the window server still reads the app before
// in front: the other app's window neither hides a switch nor lets an
// excluded window through.
TEST_F(AccessibilityTapeTest, AnActivationIsJudgedByTheActivatedAppsOwnWindow) {
    struct Case {
        const char *name;
        QString editorTitle;
        QString mailTitle;
        QStringList expected;
    } cases[] = {
        {"Mail's private window, the Editor's an ordinary one", "Draft", "Private notes", {"frontmost|Editor||"}},
        {"Mail's ordinary window, the Editor's titled like a private one", "Private notes", "Inbox",
         {"frontmost|Editor||", "frontmost|Mail||"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        launchIdle();
        model->addPrivacyExclusion(
            PrivacyExclusion{QUuid::createUuid(), "Mail", "org.example.Mail", "Private", {}, {}});
        world.windows.windows = QList<WindowInfo>{window(editorApp.pid, c.editorTitle), window(mailApp.pid, c.mailTitle)};
        bringToFront(editorApp);
        ax().activate(mailApp); // the window server still reads the Editor in front
        EXPECT_EQ(taped(), c.expected);
        model->removePrivacyExclusion(model->privacyExclusions().last().id);
        finish();
    }
}

// A focus event waits 280 ms; it belongs to the app and window in front when
// it was reported, not to whatever is in front when the wait runs out.
TEST_F(AccessibilityTapeTest, ASwitchWithinTheDebounceDoesNotMoveTheFocusEventToTheNextApp) {
    struct Case {
        const char *name;
        QString windowTitle;       // the Editor's window when the focus changes
        FrontApplication switchTo; // in front 100 ms later
        QStringList expected;
    } cases[] = {
        {"to another app", "Draft", mailApp,
         {"frontmost|Editor||", "frontmost|Mail||", "focus|Editor|AXTextField|Search"}},
        {"to an excluded app", "Draft", vaultApp, {"frontmost|Editor||", "focus|Editor|AXTextField|Search"}},
        {"from an excluded window", "Private notes", mailApp, {"frontmost|Editor||", "frontmost|Mail||"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        launchIdle();
        model->addPrivacyExclusion(PrivacyExclusion{QUuid::createUuid(), "Editor", "org.example.Editor",
                                                    "Private", {}, {}});
        showWindow(editorApp.pid, "Draft");
        bringToFront(editorApp);
        showWindow(editorApp.pid, c.windowTitle); // a window switch within the app
        post(editorApp.pid, N::focusedElementChanged, field("search", "Search"));
        world.scheduler.advance(0.1);
        showWindow(c.switchTo.pid, "Inbox");
        bringToFront(c.switchTo);
        settle();
        EXPECT_EQ(taped(), c.expected);
        for (const TapeEvent &e : model->tape())
            if (e.kind == TapeEventKind::focus)
                EXPECT_EQ(e.bundleID, "org.example.Editor");
        model->removePrivacyExclusion(model->privacyExclusions().last().id);
        finish();
    }
}

} // namespace
