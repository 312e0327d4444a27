#include "capture/AccessibilityPayload.h"
#include "capture/AccessibilityPermission.h"
#include "capture/PrivacySettings.h"
#include "capture/ScreenRecordingSettings.h"
#include "platform/sim/SimAccessibilityBackend.h"
#include "QtPrinting.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using Fields = SimAccessibilityBackend::Fields;

TEST(AccessibilityPayloadTest, TitleIsTheFirstAttributeThatSaysSomethingCutTo80Characters) {
    const QString hundred = QString(100, QLatin1Char('x'));
    // "e" + combining acute accent: one character, two code units.
    const QString accented = QString(90, QLatin1Char('a')).replace(0, 1, QStringLiteral("e\u0301"));
    struct Case {
        const char *name;
        Fields fields;
        QString title;
        QStringList reads; // what was read, in order
    } cases[] = {
        {"title", {"AXButton", {}, "  Save  ", "ignored", {}}, "Save", {"AXRole", "AXSubrole", "AXTitle"}},
        {"blank title, description with spaces", {"AXButton", {}, " \n ", "  word  ", {}}, "word",
         {"AXRole", "AXSubrole", "AXTitle", "AXDescription"}},
        {"placeholder only", {"AXTextField", {}, {}, "", "Search mail"}, "Search mail",
         {"AXRole", "AXSubrole", "AXTitle", "AXDescription", "AXPlaceholderValue"}},
        {"nothing readable", {{}, {}, {}, {}, {}}, "",
         {"AXRole", "AXSubrole", "AXTitle", "AXDescription", "AXPlaceholderValue"}},
        {"100 characters", {"AXButton", {}, hundred, {}, {}}, hundred.left(80), {"AXRole", "AXSubrole", "AXTitle"}},
        {"user-perceived characters, not code units", {"AXButton", {}, accented, {}, {}},
         accented.left(81), {"AXRole", "AXSubrole", "AXTitle"}},
        {"secure role: words never read", {"AXSecureTextField", {}, "Password", "d", "p"}, "",
         {"AXRole", "AXSubrole"}},
        {"secure subrole: words never read", {"AXTextField", "AXSecureTextField", "Password", "d", "p"}, "",
         {"AXRole", "AXSubrole"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimAccessibilityBackend backend;
        const auto element = backend.element("e", c.fields);
        const AXPayload payload = readPayload(*element);
        EXPECT_EQ(payload.title, c.title);
        EXPECT_EQ(payload.role, c.fields.role.value_or(QString()));
        EXPECT_EQ(payload.subrole, c.fields.subrole.value_or(QString()));
        QStringList expectedReads;
        for (const QString &r : c.reads)
            expectedReads << "e." + r;
        EXPECT_EQ(backend.reads, expectedReads);
    }
}

TEST(AccessibilityPayloadTest, SecureElements) {
    struct Case {
        const char *role;
        const char *subrole;
        bool secure;
    } cases[] = {
        {"AXSecureTextField", "", true},  {"AXTextField", "AXSecureTextField", true},
        {"securefield", "", true},        {"AXTextField", "MySecureThing", true},
        {"AXTextField", "AXSearchField", false}, {"", "", false},
        {"AXSecure", "TextField", true}, // "axsecure textfield"
    };
    for (const Case &c : cases)
        EXPECT_EQ(isSecureElement(c.role, c.subrole), c.secure) << c.role << " / " << c.subrole;
}

TEST(AccessibilityPayloadTest, AMenuItemIsItselfOtherNotificationsLookForTheFocusedElement) {
    SimAccessibilityBackend backend;
    const auto app = backend.element("app");
    const auto field = backend.element("field");
    EXPECT_EQ(resolveElement(app, AccessibilityNotification::applicationActivated), app) << "no focused element";
    app->focused = field;
    EXPECT_EQ(resolveElement(app, AccessibilityNotification::applicationActivated), field);
    EXPECT_EQ(resolveElement(app, AccessibilityNotification::focusedElementChanged), field);
    backend.reads.clear();
    EXPECT_EQ(resolveElement(app, AccessibilityNotification::menuItemSelected), app);
    EXPECT_TRUE(backend.reads.isEmpty());
}

TEST(PrivacySettingsTest, BothSettingsLinksOpenThePrivacySettingsOnceInstalled) {
    setPrivacySettingsOpener({});
    EXPECT_FALSE(openScreenRecordingSettings());
    EXPECT_FALSE(openAccessibilitySettings());
    int opened = 0;
    setPrivacySettingsOpener([&opened] { ++opened; });
    EXPECT_TRUE(openScreenRecordingSettings());
    EXPECT_TRUE(openAccessibilitySettings());
    EXPECT_EQ(opened, 2);
    setPrivacySettingsOpener({});
}

} // namespace
