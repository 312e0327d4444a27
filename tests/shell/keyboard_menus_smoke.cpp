// Velmora started as a user starts it, on a day with stills, under a virtual
// X11 desktop, driven from the keyboard alone as the desktops' own programs
// are: F10 opens the first menu, Alt with a title's underlined letter opens
// that menu (a note being typed included) and no Alt+letter types into the
// note; "Open Screen Recording Settings…" and the privacy window's "Revoke"
// are reached and used with keys only. Menus read their exact names to a
// screen reader, without the mnemonic marker.
#include "shell/AtspiTree.h"
#include "shell/RunningVelmora.h"
#include "Requirements.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

using namespace velmora::testing;

namespace {

constexpr int waitMs = 15000;

void xdotool(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(waitMs);
}

// Three stills of the last minutes: the window opens on their slot, whose
// note takes the keyboard.
bool writeStills(const QString &folder) {
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QJsonArray samples;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 3; i >= 1; --i) {
        if (!placeStill(folder, now.addSecs(-30 * i), QStringLiteral("Terminal"), image, samples))
            return false;
    }
    return writeSamples(folder, samples);
}

class KeyboardMenus : public ::testing::Test {
protected:
    void SetUp() override {
        VELMORA_REQUIRE_TOOL("xdotool");
        atspi_init();
        ASSERT_TRUE(velmora.writePreferences("{\"hasCompletedOnboarding\": true, \"screenRecordingAllowed\": true}\n"));
        ASSERT_TRUE(writeStills(velmora.supportFolder()));
        ASSERT_TRUE(velmora.start());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (app = findAtspiApplication(QStringLiteral("Velmora"))) != nullptr; }, waitMs));
        QProcess search;
        search.start(QStringLiteral("xdotool"), {"search", "--sync", "--onlyvisible", "--name", "^Velmora$"});
        search.waitForFinished(waitMs);
        const QString window = QString::fromUtf8(search.readAllStandardOutput()).section('\n', 0, 0).trimmed();
        ASSERT_FALSE(window.isEmpty());
        xdotool({"windowactivate", "--sync", window});
    }
    void TearDown() override {
        if (app)
            g_object_unref(app);
        velmora.stop();
    }

    bool noteHasTheKeyboard() {
        return QTest::qWaitFor(
            [&] {
                focused = focusedElement(app);
                return focused.element.startsWith(QStringLiteral("text: Note for "));
            },
            waitMs);
    }
    // Waits until the showing tree holds (or, with `shown` false, lacks) `name`.
    bool waitShowing(const QString &name, bool shown = true) {
        return QTest::qWaitFor([&] { return showingNames(app).contains(name) == shown; }, waitMs);
    }

    RunningVelmora velmora;
    AtspiAccessible *app = nullptr;
    Focused focused;
};

TEST_F(KeyboardMenus, F10AndAltLettersOpenMenusAndTypeNothingIntoTheNote) {
    ASSERT_TRUE(noteHasTheKeyboard()) << focused.element.toStdString();

    struct Case {
        const char *keys;
        QString shows; // an item of the menu that opens
    };
    const Case cases[] = {
        {"F10", QStringLiteral("menu item: Settings…")},
        {"alt+d", QStringLiteral("menu item: Previous Day")},
        {"alt+w", QStringLiteral("menu item: Open Screen Recording Settings…")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        xdotool({"key", c.keys});
        ASSERT_TRUE(waitShowing(c.shows)) << showingNames(app).join(QStringLiteral("\n")).toStdString();
        // Titles and items read as they are written, without the "&".
        for (const QString &name : showingNames(app))
            if (name.startsWith(QStringLiteral("menu")))
                EXPECT_FALSE(name.contains(QLatin1Char('&'))) << name.toStdString();
        xdotool({"key", "Escape"});
        ASSERT_TRUE(waitShowing(c.shows, false));
        // The menu bar may keep its highlighted title (as Qt's do) until a
        // second Escape; then the note has the keyboard again.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                focused = focusedElement(app);
                return focused.element.startsWith(QStringLiteral("menu bar"))
                       || focused.element.startsWith(QStringLiteral("text: Note for "));
            },
            waitMs))
            << focused.element.toStdString();
        if (focused.element.startsWith(QStringLiteral("menu bar")))
            xdotool({"key", "Escape"});
        ASSERT_TRUE(noteHasTheKeyboard()) << focused.element.toStdString();
        EXPECT_EQ(focused.text, QString());
    }

    // An Alt+letter that opens no menu types nothing either: the note holds
    // only what is typed after it.
    xdotool({"key", "alt+q", "alt+z"});
    xdotool({"type", "x"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            focused = focusedElement(app);
            return !focused.text.isEmpty();
        },
        waitMs));
    EXPECT_EQ(focused.text, QStringLiteral("x"));
}

TEST_F(KeyboardMenus, ThePrivacyWindowsRevokeIsReachedWithKeysOnly) {
    ASSERT_TRUE(noteHasTheKeyboard()) << focused.element.toStdString();
    // The Watcher menu by its letter, its item by its own.
    xdotool({"key", "alt+w"});
    ASSERT_TRUE(waitShowing(QStringLiteral("menu item: Open Screen Recording Settings…")));
    xdotool({"key", "o"});
    // The privacy window takes the keyboard; Tab moves through its buttons.
    const QString revoke = QStringLiteral("push button: Revoke Screen Recording");
    bool reached = false;
    for (int tabs = 0; tabs < 6 && !reached; ++tabs) {
        const QString before = focusedElement(app).element;
        if (tabs > 0) {
            xdotool({"key", "Tab"});
            QTest::qWaitFor([&] { return focusedElement(app).element != before; }, waitMs);
        } else {
            QTest::qWaitFor([&] { return focusedElement(app).element.startsWith(QStringLiteral("push button")); },
                            waitMs);
        }
        reached = focusedElement(app).element == revoke;
    }
    ASSERT_TRUE(reached) << focusedElement(app).element.toStdString();
    xdotool({"key", "space"});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !velmora.preferences().value(QStringLiteral("screenRecordingAllowed")).toBool(true); }, waitMs));
    EXPECT_TRUE(waitShowing(QStringLiteral("push button: Allow Screen Recording")));
}

} // namespace
