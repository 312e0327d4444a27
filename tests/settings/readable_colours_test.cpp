#include "SettingsFixture.h"

#include "core/TextContrast.h"
#include "settings/ConsentDialog.h"
#include "settings/OnboardingView.h"
#include "settings/PrivacyDialog.h"
#include "settings/PrivacyWindowPicker.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>

using namespace velmora;
using velmora::testing::SettingsFixture;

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

// What shows behind a widget: the nearest one, itself included, that fills
// its background (a window always does).
QColor backgroundOf(const QWidget *widget) {
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w->autoFillBackground() || w->isWindow())
            return composited(w->palette().color(w->backgroundRole()), Qt::white);
    return Qt::white;
}

struct Reading {
    QString where;
    double ratio;
};

// Every text label that shows in `root`, with the contrast it is drawn at.
// Labels of disabled controls are left out: they are meant to read as off.
QList<Reading> labelContrasts(QWidget *root) {
    QList<Reading> readings;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(root) || label->text().trimmed().isEmpty() || !label->pixmap().isNull()
            || !label->isEnabled())
            continue;
        label->ensurePolished();
        const QColor background = backgroundOf(label);
        const QColor ink = composited(label->palette().color(QPalette::Active, label->foregroundRole()), background);
        readings.append({(label->objectName().isEmpty() ? QString() : label->objectName() + ": ") + label->text(),
                         contrastRatio(ink, background)});
    }
    // Read-only fields (the folder) draw their text on their own field.
    for (QLineEdit *field : root->findChildren<QLineEdit *>()) {
        if (!field->isVisibleTo(root) || !field->isReadOnly() || field->text().isEmpty())
            continue;
        field->ensurePolished();
        const QColor background = composited(field->palette().color(QPalette::Active, QPalette::Base), Qt::white);
        const QColor ink = composited(field->palette().color(QPalette::Active, QPalette::Text), background);
        readings.append({field->objectName() + ": " + field->text(), contrastRatio(ink, background)});
    }
    return readings;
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
            const QList<Reading> readings = labelContrasts(screen);
            EXPECT_FALSE(readings.isEmpty());
            for (const Reading &r : readings)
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
