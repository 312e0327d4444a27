#include "core/PrivacyExclusions.h"

#include "platform/AppCatalog.h"

#include <QMutexLocker>

namespace velmora {
namespace {

bool containsNeedle(const QString &haystack, const QStringList &needles) {
    for (const QString &needle : needles) {
        const QString n = needle.toLower();
        if (!n.isEmpty() && haystack.contains(n, Qt::CaseSensitive))
            return true;
    }
    return false;
}

bool equalsNeedle(const QString &text, const QStringList &needles) {
    for (const QString &needle : needles) {
        if (text == needle.toLower())
            return true;
    }
    return false;
}

PrivacyExclusion builtIn(const char *id, const char *appName, const QString &bundleID,
                         QStringList bundleNeedles, QStringList nameNeedles) {
    PrivacyExclusion e;
    e.id = QUuid::fromString(QLatin1String(id));
    e.appName = QString::fromUtf8(appName);
    e.bundleID = bundleID;
    e.bundleNeedles = std::move(bundleNeedles);
    e.nameNeedles = std::move(nameNeedles);
    return e;
}

} // namespace

bool matches(const PrivacyExclusion &exclusion, const QString &appName, const QString &bundleID) {
    const QString name = appName.toLower();
    const QString bundle = bundleID.toLower();
    if (!exclusion.bundleNeedles.isEmpty() || !exclusion.nameNeedles.isEmpty()) {
        return containsNeedle(bundle, exclusion.bundleNeedles)
            || equalsNeedle(name, exclusion.nameNeedles)
            || containsNeedle(name, exclusion.nameNeedles);
    }
    if (!exclusion.bundleID.isEmpty())
        return exclusion.bundleID.toLower() == bundle;
    if (!exclusion.appName.isEmpty())
        return exclusion.appName.toLower() == name;
    return false;
}

QString windowScopeLabel(const PrivacyExclusion &exclusion) {
    if (exclusion.windowTitle.trimmed().isEmpty())
        return QStringLiteral("Every window");
    return exclusion.windowTitle;
}

bool coversWindow(const PrivacyExclusion &exclusion, const QString &appName,
                  const QString &bundleID, const QString &windowTitle) {
    if (!matches(exclusion, appName, bundleID))
        return false;
    const QString title = exclusion.windowTitle.trimmed();
    return title.isEmpty() || windowTitle.trimmed().contains(title, Qt::CaseInsensitive);
}

bool isAvailable(const PrivacyExclusion &exclusion, const AppCatalog &apps) {
    if (exclusion.bundleID == ownDesktopFileId())
        return true;
    if (!exclusion.bundleID.isEmpty() && apps.isInstalled(exclusion.bundleID))
        return true;
    const QList<RunningApp> running = apps.runningApps();
    return std::any_of(running.cbegin(), running.cend(), [&](const RunningApp &app) {
        return matches(exclusion, app.name, app.desktopFileId);
    });
}

QList<PrivacyExclusion> availableExclusions(const QList<PrivacyExclusion> &list,
                                            const AppCatalog &apps) {
    QList<PrivacyExclusion> out;
    for (const PrivacyExclusion &e : list) {
        if (isAvailable(e, apps))
            out.append(e);
    }
    return out;
}

const QList<PrivacyExclusion> &builtInExclusions() {
    // Needles are lower case: desktop-file IDs, Flatpak and Snap ids, and the
    // names (desktop entry Name or WM_CLASS) an app shows under.
    static const QList<PrivacyExclusion> list = {
        builtIn("564C4D52-5052-4956-0000-000000000001", "Velmora", ownDesktopFileId(), {}, {}),
        builtIn("564C4D52-5052-4956-0000-000000000002", "1Password",
                QStringLiteral("com.1password.1password"),
                {QStringLiteral("1password"), QStringLiteral("agilebits")},
                {QStringLiteral("1password")}),
        // Also the desktop's own keyring manager ("Passwords and Keys",
        // org.gnome.seahorse.Application), which holds the same secrets.
        builtIn("564C4D52-5052-4956-0000-000000000003", "Keychain Access",
                QStringLiteral("com.apple.keychainaccess"),
                {QStringLiteral("com.apple.keychainaccess"), QStringLiteral("seahorse")},
                {QStringLiteral("keychain access")}),
        builtIn("564C4D52-5052-4956-0000-000000000004", "Passwords",
                QStringLiteral("com.apple.Passwords"), {QStringLiteral("com.apple.passwords")}, {}),
        builtIn("564C4D52-5052-4956-0000-000000000005", "Wallet",
                QStringLiteral("com.apple.wallet"), {QStringLiteral("com.apple.wallet")},
                {QStringLiteral("wallet")}),
        // The password managers of Linux desktops.
        builtIn("564C4D52-5052-4956-0000-000000000006", "KeePassXC",
                QStringLiteral("org.keepassxc.KeePassXC"), {QStringLiteral("keepassxc")},
                {QStringLiteral("keepassxc")}),
        builtIn("564C4D52-5052-4956-0000-000000000007", "KeePass", QStringLiteral("keepass2"),
                {QStringLiteral("keepass2"), QStringLiteral("org.keepass.")}, {QStringLiteral("keepass")}),
        builtIn("564C4D52-5052-4956-0000-000000000008", "Bitwarden",
                QStringLiteral("com.bitwarden.desktop"), {QStringLiteral("bitwarden")},
                {QStringLiteral("bitwarden")}),
        builtIn("564C4D52-5052-4956-0000-000000000009", "Secrets",
                QStringLiteral("org.gnome.World.Secrets"),
                {QStringLiteral("org.gnome.world.secrets"), QStringLiteral("org.gnome.passwordsafe"),
                 QStringLiteral("gnome-passwordsafe")},
                {QStringLiteral("password safe"), QStringLiteral("secrets")}),
        builtIn("564C4D52-5052-4956-0000-00000000000A", "KWalletManager",
                QStringLiteral("org.kde.kwalletmanager5"), {QStringLiteral("kwalletmanager")},
                {QStringLiteral("kwalletmanager"), QStringLiteral("kde wallet")}),
        builtIn("564C4D52-5052-4956-0000-00000000000B", "Enpass", QStringLiteral("enpass"),
                {QStringLiteral("enpass")}, {QStringLiteral("enpass")}),
        builtIn("564C4D52-5052-4956-0000-00000000000C", "QtPass", QStringLiteral("org.qtpass.QtPass"),
                {QStringLiteral("qtpass")}, {QStringLiteral("qtpass")}),
    };
    return list;
}

bool addExclusion(QList<PrivacyExclusion> &list, const PrivacyExclusion &exclusion) {
    const QString title = exclusion.windowTitle.trimmed();
    for (const PrivacyExclusion &x : list) {
        if (matches(x, exclusion.appName, exclusion.bundleID)
            && QString::compare(title, x.windowTitle.trimmed(), Qt::CaseInsensitive) == 0)
            return false;
    }
    list.append(exclusion);
    return true;
}

qsizetype removeExclusion(QList<PrivacyExclusion> &list, const QUuid &id) {
    return list.removeIf([&id](const PrivacyExclusion &e) { return e.id == id; });
}

ExclusionRegistry::ExclusionRegistry(ExclusionLoader loader, ExclusionWriter writer)
    : m_loader(std::move(loader)), m_writer(std::move(writer)) {}

void ExclusionRegistry::configure(ExclusionLoader loader, ExclusionWriter writer) {
    QMutexLocker lock(&m_lock);
    m_loader = std::move(loader);
    m_writer = std::move(writer);
    m_loaded = false;
    m_list.clear();
}

QList<PrivacyExclusion> ExclusionRegistry::effectiveExclusions() {
    QMutexLocker lock(&m_lock);
    if (!m_loaded) {
        const StoredExclusions stored = m_loader ? m_loader() : StoredExclusions{};
        // A file we cannot read must not switch protection off: the store has
        // kept it aside, and the built-in list stands until the user edits.
        m_list = stored.state == StoredExclusions::State::loaded ? stored.list
                                                                 : builtInExclusions();
        m_loaded = true;
    }
    return m_list;
}

bool ExclusionRegistry::isExcluded(const QString &appName, const QString &bundleID,
                                   const QString &windowTitle) {
    const QList<PrivacyExclusion> list = effectiveExclusions();
    return std::any_of(list.cbegin(), list.cend(), [&](const PrivacyExclusion &e) {
        return coversWindow(e, appName, bundleID, windowTitle);
    });
}

void ExclusionRegistry::saveExclusions(const QList<PrivacyExclusion> &list) {
    ExclusionWriter writer;
    {
        QMutexLocker lock(&m_lock);
        m_list = list;
        m_loaded = true;
        writer = m_writer;
    }
    if (writer)
        writer(list);
}

ExclusionRegistry &exclusionRegistry() {
    static ExclusionRegistry registry;
    return registry;
}

QList<PrivacyExclusion> effectiveExclusions() { return exclusionRegistry().effectiveExclusions(); }

bool isExcluded(const QString &appName, const QString &bundleID, const QString &windowTitle) {
    return exclusionRegistry().isExcluded(appName, bundleID, windowTitle);
}

void saveExclusions(const QList<PrivacyExclusion> &list) { exclusionRegistry().saveExclusions(list); }

} // namespace velmora
