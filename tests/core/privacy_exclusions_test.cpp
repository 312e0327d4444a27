#include "core/PrivacyExclusions.h"
#include "platform/sim/SimAppCatalog.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

PrivacyExclusion exclusion(QString appName, QString bundleID, QString windowTitle = {},
                           QStringList bundleNeedles = {}, QStringList nameNeedles = {}) {
    return PrivacyExclusion{QUuid::createUuid(), std::move(appName), std::move(bundleID),
                            std::move(windowTitle), std::move(bundleNeedles),
                            std::move(nameNeedles)};
}

const PrivacyExclusion &builtInNamed(const QString &appName) {
    for (const PrivacyExclusion &e : builtInExclusions()) {
        if (e.appName == appName)
            return e;
    }
    throw std::logic_error("no such built-in");
}

} // namespace

TEST(PrivacyExclusion, BuiltInsHaveFixedIdsAndCoverWholeApps) {
    const QList<PrivacyExclusion> &list = builtInExclusions();
    const QStringList names = {"Velmora",   "1Password",      "Keychain Access", "Passwords",
                               "Wallet",    "KeePassXC",      "KeePass",         "Bitwarden",
                               "Secrets",   "KWalletManager", "Enpass",          "QtPass"};
    ASSERT_EQ(list.size(), names.size());
    for (int i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(list[i].appName, names[i]);
        EXPECT_EQ(list[i].id, QUuid::fromString(QStringLiteral("564C4D52-5052-4956-0000-%1")
                                                    .arg(QString::number(i + 1, 16), 12, QLatin1Char('0'))));
        EXPECT_TRUE(list[i].windowTitle.isEmpty());
    }
    EXPECT_EQ(list[0].bundleID, "org.velmora.Velmora");
    EXPECT_EQ(&builtInExclusions(), &list); // built once
}

TEST(PrivacyExclusion, Matches) {
    const PrivacyExclusion byBundle = exclusion("Mail", "org.gnome.Evolution");
    const PrivacyExclusion byName = exclusion("Notes", "");
    const PrivacyExclusion emptyNeedle = exclusion("Foo", "org.foo", {}, {}, {""});
    const PrivacyExclusion nothing = exclusion("", "");
    struct Case {
        const char *what;
        PrivacyExclusion e;
        QString appName, bundleID;
        bool expected;
    } cases[] = {
        {"wallet name needle", builtInNamed("Wallet"), "My WALLET Pro", "org.example.pro", true},
        {"wallet bundle needle", builtInNamed("Wallet"), "Cards", "com.apple.wallet.extension", true},
        {"wallet desktop manager", builtInNamed("Wallet"), "KWalletManager", "org.kde.kwalletmanager5", true},
        {"wallet no needle hit", builtInNamed("Wallet"), "Keys", "com.example.keys", false},
        {"1password vendor needle", builtInNamed("1Password"), "Vault", "com.agilebits.onepassword7", true},
        {"1password desktop id", builtInNamed("1Password"), "1Password", "1password", true},
        {"1password other manager", builtInNamed("1Password"), "Bitwarden", "com.bitwarden.desktop", false},
        {"keyring manager", builtInNamed("Keychain Access"), "Passwords and Keys", "org.gnome.seahorse.Application", true},
        {"keychain by name alone", builtInNamed("Keychain Access"), "Keychain Access", "", true},
        {"needles decide alone", builtInNamed("Passwords"), "Passwords", "", false},
        {"bundle needle any case", builtInNamed("Passwords"), "x", "com.apple.Passwords", true},
        {"own app", builtInNamed("Velmora"), "Velmora", "org.velmora.Velmora", true},
        {"own name, other bundle", builtInNamed("Velmora"), "Velmora", "org.example.velmora", false},
        {"bundle equal, any case", byBundle, "Evolution", "ORG.GNOME.EVOLUTION", true},
        {"same name, other bundle", byBundle, "Mail", "org.gnome.Geary", false},
        {"same name, no bundle", byBundle, "Mail", "", false},
        {"name any case", byName, "NOTES", "org.example.notes", true},
        {"name with empty bundle", byName, "notes", "", true},
        {"name must be equal", byName, "Notes app", "", false},
        {"empty needle never contained", emptyNeedle, "Foo", "org.foo", false},
        {"empty exclusion", nothing, "", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(matches(c.e, c.appName, c.bundleID), c.expected);
    }
}

TEST(PrivacyExclusion, LinuxPasswordManagersAreExcludedByIdSandboxIdOrName) {
    struct Case {
        const char *what;
        QString appName, bundleID;
        bool excluded;
    } cases[] = {
        {"KeePassXC desktop entry", "KeePassXC", "org.keepassxc.KeePassXC", true},
        {"KeePassXC by WM_CLASS only", "keepassxc", "", true},
        {"KeePassXC snap", "KeePassXC", "keepassxc_keepassxc", true},
        {"KeePass 2 (Debian)", "KeePass", "keepass2", true},
        {"KeePass 2 by name", "KeePass2", "", true},
        {"Bitwarden Flatpak", "Bitwarden", "com.bitwarden.desktop", true},
        {"Bitwarden snap", "Bitwarden", "bitwarden_bitwarden", true},
        {"Secrets", "Secrets", "org.gnome.World.Secrets", true},
        {"Password Safe (older id)", "Password Safe", "org.gnome.PasswordSafe", true},
        {"KWalletManager (Plasma 6 id)", "KDE Wallet", "org.kde.kwalletmanager", true},
        {"Enpass", "Enpass", "enpass", true},
        {"QtPass", "QtPass", "org.qtpass.QtPass", true},
        {"QtPass by name", "qtpass", "", true},
        {"an editor", "Text Editor", "org.gnome.TextEditor", false},
        {"a terminal", "Konsole", "org.kde.konsole", false},
        {"a browser", "Firefox", "firefox-esr", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const bool excluded = std::any_of(builtInExclusions().cbegin(), builtInExclusions().cend(),
                                          [&](const PrivacyExclusion &e) {
                                              return coversWindow(e, c.appName, c.bundleID, "Passwords.kdbx");
                                          });
        EXPECT_EQ(excluded, c.excluded);
    }
}

TEST(PrivacyExclusion, WindowScopeAndCoverage) {
    const PrivacyExclusion inbox = exclusion("Evolution", "org.gnome.Evolution", "Inbox");
    const PrivacyExclusion blank = exclusion("Terminal", "", "   ");
    EXPECT_EQ(windowScopeLabel(inbox), "Inbox");
    EXPECT_EQ(windowScopeLabel(blank), "Every window");
    EXPECT_EQ(windowScopeLabel(exclusion("A", "", "\n\t")), "Every window");
    EXPECT_EQ(windowScopeLabel(exclusion("A", "", " Inbox ")), " Inbox "); // as stored

    struct Case {
        const char *what;
        QString appName, bundleID, title;
        bool expected;
    } cases[] = {
        {"title contains, other case", "Evolution", "org.gnome.Evolution", "Work inbox – Mail", true},
        {"padded title", "Evolution", "org.gnome.Evolution", "  INBOX \n", true},
        {"other window", "Evolution", "org.gnome.Evolution", "Drafts", false},
        {"untitled window", "Evolution", "org.gnome.Evolution", "", false},
        {"other app", "Geary", "org.gnome.Geary", "Work inbox – Mail", false},
        {"blank title: every window", "terminal", "", "htop", true},
        {"blank title: untitled too", "Terminal", "", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ExclusionRegistry registry([&] {
            return StoredExclusions{StoredExclusions::State::loaded, {inbox, blank}};
        }, {});
        EXPECT_EQ(registry.isExcluded(c.appName, c.bundleID, c.title), c.expected);
    }
}

TEST(PrivacyExclusion, Availability) {
    SimAppCatalog apps;
    apps.install("org.gnome.Evolution");
    apps.setRunning({{"Notes", ""}, {"1Password", "1password"}});
    struct Case {
        const char *what;
        PrivacyExclusion e;
        bool expected;
    } cases[] = {
        {"own app, never installed", builtInNamed("Velmora"), true},
        {"installed by id", exclusion("Mail", "org.gnome.Evolution"), true},
        {"running by needle", builtInNamed("1Password"), true},
        {"running by name", exclusion("notes", ""), true},
        {"neither", builtInNamed("Wallet"), false},
        {"id not installed, name running", exclusion("Notes", "org.example.Notes"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isAvailable(c.e, apps), c.expected);
    }
    const QList<PrivacyExclusion> shown = availableExclusions(builtInExclusions(), apps);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].appName, "Velmora");
    EXPECT_EQ(shown[1].appName, "1Password");
}

TEST(PrivacyExclusion, AddSkipsWhatIsAlreadyCovered) {
    const PrivacyExclusion inbox = exclusion("Evolution", "org.gnome.Evolution", "Inbox");
    struct Case {
        const char *what;
        PrivacyExclusion added;
        bool changes;
    } cases[] = {
        {"chosen app under a built-in", exclusion("Keychain Access", "com.apple.keychainaccess"), false},
        {"keyring manager under a built-in", exclusion("Passwords and Keys", "org.gnome.seahorse.Application"), false},
        {"title differs in case", exclusion("Evolution", "org.gnome.Evolution", "INBOX"), false},
        {"title differs in spaces", exclusion("Evolution", "org.gnome.Evolution", "  Inbox \n"), false},
        {"other window of the app", exclusion("Evolution", "org.gnome.Evolution", "Drafts"), true},
        {"same title, other app", exclusion("Geary", "org.gnome.Geary", "Inbox"), true},
        {"whole app beside a window", exclusion("Evolution", "org.gnome.Evolution"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QList<PrivacyExclusion> list = builtInExclusions();
        list.append(inbox);
        const QList<PrivacyExclusion> before = list;
        EXPECT_EQ(addExclusion(list, c.added), c.changes);
        if (c.changes) {
            ASSERT_EQ(list.size(), before.size() + 1);
            EXPECT_EQ(list.last(), c.added); // appended as given, title untrimmed
        } else {
            EXPECT_EQ(list, before);
        }
    }
}

TEST(PrivacyExclusion, RemoveTakesEveryCopyOfTheId) {
    PrivacyExclusion a = exclusion("A", "");
    const PrivacyExclusion b = exclusion("B", "");
    QList<PrivacyExclusion> list = {a, b, a};
    EXPECT_EQ(removeExclusion(list, a.id), 2);
    EXPECT_EQ(list, QList<PrivacyExclusion>{b});
    EXPECT_EQ(removeExclusion(list, QUuid::createUuid()), 0);
    EXPECT_EQ(list, QList<PrivacyExclusion>{b});
}

namespace {

// A registry over a scripted file, recording what it writes.
struct RegistryFixture {
    StoredExclusions stored;
    int loads = 0;
    QList<QList<PrivacyExclusion>> writes;
    ExclusionRegistry registry{[this] { ++loads; return stored; },
                               [this](const QList<PrivacyExclusion> &l) { writes.append(l); }};
};

} // namespace

TEST(ExclusionRegistry, ReadsTheStoredListOnceAndNeverFallsBackToNone) {
    using State = StoredExclusions::State;
    const PrivacyExclusion own = exclusion("Notes", "");
    struct Case {
        const char *what;
        StoredExclusions stored;
        QList<PrivacyExclusion> expected;
    } cases[] = {
        {"missing file", {State::missing, {}}, builtInExclusions()},
        {"undecodable file", {State::corrupt, {}}, builtInExclusions()},
        {"empty list stored", {State::loaded, {}}, {}},
        {"stored list", {State::loaded, {own}}, {own}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RegistryFixture f;
        f.stored = c.stored;
        EXPECT_EQ(f.registry.effectiveExclusions(), c.expected);
        f.registry.isExcluded("Velmora", "org.velmora.Velmora", "");
        EXPECT_EQ(f.registry.effectiveExclusions(), c.expected);
        EXPECT_EQ(f.loads, 1);
        EXPECT_TRUE(f.writes.isEmpty()); // reading never writes
    }

    ExclusionRegistry unconfigured;
    EXPECT_EQ(unconfigured.effectiveExclusions(), builtInExclusions());
    EXPECT_TRUE(unconfigured.isExcluded("Velmora", "org.velmora.Velmora", "Day Replay"));
}

TEST(ExclusionRegistry, KeepsAndMatchesExclusionsOfAppsNotFoundHere) {
    SimAppCatalog apps; // nothing installed, nothing running
    const PrivacyExclusion gone = exclusion("Ledger", "org.example.Ledger");
    RegistryFixture f;
    f.stored = {StoredExclusions::State::loaded, {gone}};

    EXPECT_EQ(f.registry.effectiveExclusions(), QList<PrivacyExclusion>{gone});
    EXPECT_TRUE(f.registry.isExcluded("Ledger", "org.example.Ledger", "Q3"));
    EXPECT_EQ(apps.installedQueries() + apps.runningQueries(), 0);

    // Only the settings' view leaves it out, until the app turns up.
    EXPECT_TRUE(availableExclusions(f.registry.effectiveExclusions(), apps).isEmpty());
    apps.install("org.example.Ledger");
    EXPECT_EQ(availableExclusions(f.registry.effectiveExclusions(), apps).size(), 1);

    // An edit writes it back with the rest.
    QList<PrivacyExclusion> list = f.registry.effectiveExclusions();
    const PrivacyExclusion added = exclusion("Notes", "");
    ASSERT_TRUE(addExclusion(list, added));
    f.registry.saveExclusions(list);
    ASSERT_EQ(f.writes.size(), 1);
    EXPECT_EQ(f.writes[0], (QList<PrivacyExclusion>{gone, added}));
}

TEST(ExclusionRegistry, SaveReplacesTheListInForceAndAlwaysWrites) {
    RegistryFixture f;
    f.stored = {StoredExclusions::State::missing, {}};
    QList<PrivacyExclusion> list = f.registry.effectiveExclusions();

    // Removing an id that is not there still writes the file.
    EXPECT_EQ(removeExclusion(list, QUuid::createUuid()), 0);
    f.registry.saveExclusions(list);
    ASSERT_EQ(f.writes.size(), 1);
    EXPECT_EQ(f.writes[0], builtInExclusions());

    removeExclusion(list, builtInExclusions()[0].id);
    f.registry.saveExclusions(list);
    EXPECT_EQ(f.registry.effectiveExclusions(), list);
    EXPECT_FALSE(f.registry.isExcluded("Velmora", "org.velmora.Velmora", ""));
    EXPECT_EQ(f.writes.size(), 2);
    EXPECT_EQ(f.loads, 1);

    // A save before the first read makes the file's contents irrelevant.
    RegistryFixture early;
    early.registry.saveExclusions({});
    EXPECT_TRUE(early.registry.effectiveExclusions().isEmpty());
    EXPECT_EQ(early.loads, 0);

    // Pointing the registry elsewhere reads the list again.
    early.registry.configure([] { return StoredExclusions{}; }, {});
    EXPECT_EQ(early.registry.effectiveExclusions(), builtInExclusions());
}
