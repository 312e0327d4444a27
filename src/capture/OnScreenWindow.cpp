#include "capture/OnScreenWindow.h"

#include "capture/FrontWindow.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"

#include <QSet>
#include <algorithm>

namespace velmora {

QList<OnScreenWindow> listOnScreenWindows(const Platform &platform) {
    const std::optional<QList<WindowInfo>> list = platform.windows->windowList(WindowListScope::onScreen);
    if (!list)
        return {};
    const QList<Screen> screens = platform.displays->screens();
    QList<OnScreenWindow> windows;
    QSet<QString> seen;
    for (const WindowInfo &w : *list) {
        if (!isQualifyingWindow(w, screens))
            continue;
        OnScreenWindow record{w.number, w.ownerName.value_or(QStringLiteral("Unknown")), w.bundleID,
                              w.title.value_or(QString())};
        const QString key = record.bundleID + QLatin1Char('|') + record.appName + QLatin1Char('|') + record.title;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        windows.append(std::move(record));
    }
    std::sort(windows.begin(), windows.end(), windowPickerOrder);
    return windows;
}

namespace {

int caseInsensitiveLocaleCompare(const QString &a, const QString &b) {
    return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded());
}

} // namespace

bool windowPickerOrder(const OnScreenWindow &a, const OnScreenWindow &b) {
    // Each key is a strict weak ordering of its own, so their lexicographic
    // chain is one too; the exact texts decide last.
    if (const int c = caseInsensitiveLocaleCompare(a.appName, b.appName))
        return c < 0;
    if (const int c = caseInsensitiveLocaleCompare(a.title, b.title))
        return c < 0;
    if (const int c = a.appName.compare(b.appName))
        return c < 0;
    if (const int c = a.title.compare(b.title))
        return c < 0;
    if (const int c = a.bundleID.compare(b.bundleID))
        return c < 0;
    return a.id < b.id;
}

} // namespace velmora
