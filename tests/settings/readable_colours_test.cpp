#include "SettingsFixture.h"

#include "TextReadings.h"
#include "core/DesktopPalette.h"
#include "replay/timeline/DayActiveTimeline.h"
#include "replay/timeline/KindBreakdown.h"
#include "replay/window/DayReplayToolbar.h"
#include "replay/window/DayReplayView.h"
#include "settings/ConsentDialog.h"
#include "settings/OnboardingView.h"
#include "settings/PrivacyDialog.h"
#include "settings/PrivacyWindowPicker.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>

using namespace velmora;
using velmora::testing::SettingsFixture;
using velmora::testing::TextReading;
using velmora::testing::textContrasts;
using velmora::testing::backgroundOf;

namespace {

// The desktop's palettes: the style's own light one and a dark one like the
// dark schemes of the desktops (placeholder text half transparent, as Qt
// makes it).
QPalette lightPalette() { return QApplication::style()->standardPalette(); }

QPalette darkPalette() {
    QPalette p;
    // Fields lighter than the window, as in common dark schemes.
    const QColor window(0x22, 0x20, 0x20), base(0x3d, 0x3d, 0x3d), text(0xff, 0xff, 0xff);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, QColor(0x42, 0x42, 0x45));
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        QColor placeholder = text;
        placeholder.setAlpha(128);
        p.setColor(group, QPalette::PlaceholderText, placeholder);
        p.setColor(group, QPalette::Light, QColor(0x50, 0x50, 0x55));
        p.setColor(group, QPalette::Midlight, QColor(0x45, 0x45, 0x4a));
        p.setColor(group, QPalette::Mid, QColor(0x30, 0x30, 0x33));
        p.setColor(group, QPalette::Dark, QColor(0x18, 0x18, 0x1a));
        p.setColor(group, QPalette::Shadow, Qt::black);
    }
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    p.setColor(QPalette::Disabled, QPalette::Base, base);
    return p;
}

class ReadableColoursTest : public SettingsFixture {
protected:
    void TearDown() override {
        QApplication::setPalette(QApplication::style()->standardPalette());
        SettingsFixture::TearDown();
    }

    // Each of our screens with secondary texts, built under the palette in force.
    std::vector<std::pair<QString, QWidget *>> screens(AppModel &m) {
        std::vector<std::pair<QString, QWidget *>> out;
        const auto keep = [&out](const QString &name, QWidget *w) {
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->resize(560, 760);
            w->show();
            out.emplace_back(name, w);
        };
        keep("consent, Screen Recording, unreadable session",
             new ConsentDialog(ConsentSubject::screenRecording, false));
        keep("consent, Accessibility", new ConsentDialog(ConsentSubject::accessibility, true));
        keep("privacy dialog", new PrivacyDialog(m));
        keep("setup screen", new OnboardingView(m));
        keep("settings, General", new SettingsPopover(m, SettingsPane::general));
        keep("settings, Privacy", new SettingsPopover(m, SettingsPane::privacy));
        auto *picking = new SettingsPopover(m, SettingsPane::privacy);
        picking->setPickingWindow(true);
        keep("window picker", picking);
        settle();
        return out;
    }
};

} // namespace

// Every text of our dialogs, the setup screen and the settings, secondary
// notes and the green "On" included, reads at 4.5:1 or better against what
// lies behind it, in the desktop's light palette and in a dark one.
TEST_F(ReadableColoursTest, EveryTextReadsAtFourAndAHalfToOneInLightAndDarkPalettes) {
    world.windows.windows = QList<WindowInfo>{[] {
        WindowInfo w;
        w.number = 7;
        w.ownerPid = 30;
        w.ownerName = "Terminal";
        w.bundleID = "org.example.Terminal";
        w.title = "build";
        w.layer = 0;
        w.bounds = QRectF(0, 0, 640, 480);
        return w;
    }()};
    world.accessibility.trusted = true;
    world.allowAccessibility(); // one row shows its green "On"
    struct Scheme {
        const char *name;
        QPalette palette;
    };
    const Scheme schemes[] = {{"light", lightPalette()}, {"dark", darkPalette()}};
    AppModel &m = makeModel();
    m.refreshAccessibilityTrust();
    ASSERT_TRUE(m.accessibilityTrusted());
    for (const Scheme &scheme : schemes) {
        SCOPED_TRACE(scheme.name);
        QApplication::setPalette(scheme.palette);
        for (const auto &[name, screen] : screens(m)) {
            SCOPED_TRACE(name.toStdString());
            const QList<TextReading> readings = textContrasts(screen);
            EXPECT_FALSE(readings.isEmpty());
            for (const TextReading &r : readings)
                EXPECT_GE(r.ratio, minimumTextContrast) << r.where.toStdString();
            screen->close();
        }
        settle();
    }
}

// The desktop turning dark while a screen shows: its secondary texts follow.
TEST_F(ReadableColoursTest, SecondaryTextsFollowAPaletteChangeWhileShown) {
    AppModel &m = makeModel();
    QApplication::setPalette(lightPalette());
    auto *consent = new ConsentDialog(ConsentSubject::accessibility, true);
    consent->setAttribute(Qt::WA_DeleteOnClose);
    consent->show();
    settle();
    auto *footnote = consent->findChild<QLabel *>("consent.changeLater");
    ASSERT_NE(footnote, nullptr);
    const QColor lightInk = footnote->palette().color(QPalette::Active, footnote->foregroundRole());
    QApplication::setPalette(darkPalette());
    settle();
    const QColor darkInk = footnote->palette().color(QPalette::Active, footnote->foregroundRole());
    EXPECT_NE(lightInk, darkInk);
    EXPECT_GE(contrastRatio(darkInk, composited(darkPalette().color(QPalette::Window), Qt::white)),
              minimumTextContrast);
    consent->close();
    (void)m;
}

namespace {

// The desktops the program meets: the palette its Qt platform theme gives
// and the colour scheme its portal states.
struct DesktopCase {
    const char *name;
    std::function<QPalette()> themePalette;
    ColorScheme scheme;
    bool dark;
};

// A KDE dark colour scheme as Qt's KDE theme reads it: window #31363B, and
// no secondary text colour of its own, so Qt's default (black at half
// alpha) stands.
QPalette kdeDarkPalette() {
    QPalette p = darkPalette();
    const QColor window(0x31, 0x36, 0x3b), view(0x1b, 0x1e, 0x20), text(0xfc, 0xfc, 0xfc);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::Button, window);
        p.setColor(group, QPalette::Base, view);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::PlaceholderText, QColor(0, 0, 0, 128));
        p.setColor(group, QPalette::Link, QColor(0x1d, 0x99, 0xf3));
    }
    return p;
}

void PrintTo(const DesktopCase &c, std::ostream *os) { *os << c.name; }

class DesktopSchemeTest : public SettingsFixture, public ::testing::WithParamInterface<DesktopCase> {
protected:
    void TearDown() override {
        SettingsFixture::TearDown();
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
    // Every text of the Day Replay window (with its toolbar, timeline,
    // legend, rows and notes), the open breakdown and the open settings.
    void expectEveryTextReadable(AppModel &m) {
        auto *window = qobject_cast<QMainWindow *>(findReplayWindow());
        ASSERT_NE(window, nullptr);
        window->resize(1180, 740);
        settle();
        auto *view = window->findChild<DayReplayView *>();
        ASSERT_NE(view, nullptr);
        const auto expectReadable = [](QWidget *root, const char *what) {
            const QList<TextReading> readings = textContrasts(root);
            EXPECT_FALSE(readings.isEmpty()) << what;
            for (const TextReading &r : readings)
                EXPECT_GE(r.ratio, minimumTextContrast) << what << ": " << r.where.toStdString();
        };
        expectReadable(window, "Day Replay");
        // Painted texts: the timeline's hour and break labels, the legend's
        // kind and percent, from the palette they paint with.
        for (QWidget *painted : {static_cast<QWidget *>(view->timeline()->strip()),
                                 static_cast<QWidget *>(view->timeline()->legend())}) {
            const QColor back = backgroundOf(painted);
            for (const auto role : {QPalette::WindowText, QPalette::PlaceholderText})
                EXPECT_GE(contrastRatio(composited(painted->palette().color(QPalette::Active, role), back), back),
                          minimumTextContrast)
                    << painted->objectName().toStdString() << " role " << int(role);
        }
        m.setShowsBreakdown(true);
        settle();
        auto *breakdown = findTopLevel<KindBreakdown>();
        ASSERT_NE(breakdown, nullptr);
        expectReadable(breakdown, "breakdown");
        m.setShowsBreakdown(false);
        m.openSettings();
        settle();
        ASSERT_NE(gear()->popover(), nullptr);
        expectReadable(gear()->popover(), "settings");
        m.closeSettings();
        settle();
    }
    template <typename T>
    static T *findTopLevel() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<T *>(w); found && found->isVisible())
                return found;
        return nullptr;
    }
    void fillDay(AppModel &m) {
        m.setHasCompletedOnboarding(true);
        QList<StillSample> stills;
        const double start = 1738314300.0 - 3 * 3600; // 06:05 on the fixture's day
        for (int i = 0; i < 12; ++i) {
            StillSample s;
            s.id = QUuid::createUuid();
            s.capturedAt = Date(start + i * 600.0);
            s.appName = i % 3 ? QStringLiteral("Xcode") : QStringLiteral("Mail");
            s.bundleID = QStringLiteral("org.example.") + s.appName;
            s.setFileName(QStringLiteral("%1.jpg").arg(qint64(s.capturedAt.secondsSince1970)));
            s.didVisionSummarize = true;
            s.summaryRevision = StillSample::currentSummaryRevision;
            stills.append(s);
        }
        m.replaceStills(stills);
        m.setSlotNote(QStringLiteral("wrote the parser"), Date(1738281600.0), Date(start - 300), true);
    }
};

} // namespace

// The palette follows the desktop's colour scheme (the portal first, then
// the theme's palette), and every text reads at 4.5:1 or better on what lies
// behind it.
TEST_P(DesktopSchemeTest, EveryTextOfTheReplayTheBreakdownAndTheSettingsReads) {
    const DesktopCase &c = GetParam();
    QApplication::setPalette(c.themePalette());
    world.desktopPrefs.setColorScheme(c.scheme);
    AppModel &m = makeModel();
    fillDay(m);
    shell = std::make_unique<VelmoraApp>(m);
    settle();
    EXPECT_EQ(isDarkPalette(QApplication::palette()), c.dark);
    expectEveryTextReadable(m);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, DesktopSchemeTest,
    ::testing::Values(DesktopCase{"Light", lightPalette, ColorScheme::noPreference, false},
                      DesktopCase{"GnomeDarkStyle", lightPalette, ColorScheme::dark, true},
                      DesktopCase{"KdeDarkScheme", kdeDarkPalette, ColorScheme::noPreference, true},
                      DesktopCase{"KdeDarkSchemeAndPortal", kdeDarkPalette, ColorScheme::dark, true},
                      DesktopCase{"LightAskedOverADarkTheme", kdeDarkPalette, ColorScheme::light, false}),
    [](const ::testing::TestParamInfo<DesktopCase> &info) { return std::string(info.param.name); });

// The portal announcing a change while the window shows: the window turns
// dark at once and back, every text still readable.
TEST_F(DesktopSchemeTest, TheWindowFollowsTheSchemeLive) {
    QApplication::setPalette(lightPalette());
    AppModel &m = makeModel();
    fillDay(m);
    shell = std::make_unique<VelmoraApp>(m);
    settle();
    ASSERT_FALSE(isDarkPalette(QApplication::palette()));
    world.desktopPrefs.setColorScheme(ColorScheme::dark);
    settle();
    EXPECT_TRUE(isDarkPalette(QApplication::palette()));
    auto *window = qobject_cast<QMainWindow *>(findReplayWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(isDarkPalette(window->palette()));
    expectEveryTextReadable(m);
    world.desktopPrefs.setColorScheme(ColorScheme::light);
    settle();
    EXPECT_FALSE(isDarkPalette(window->palette()));
    expectEveryTextReadable(m);
}
