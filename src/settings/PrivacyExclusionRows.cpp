#include "settings/PrivacyExclusionRows.h"

#include "core/AppIconCache.h"
#include "core/PrivacyExclusions.h"
#include "model/AppModel.h"

namespace velmora {

QList<ExclusionRow> exclusionRows(const QList<PrivacyExclusion> &exclusions, const AppCatalog &apps) {
    QList<ExclusionRow> rows;
    for (const PrivacyExclusion &e : availableExclusions(exclusions, apps)) {
        ExclusionRow row;
        row.id = e.id;
        row.appName = e.appName;
        row.scopeLabel = windowScopeLabel(e);
        row.wholeApp = e.windowTitle.trimmed().isEmpty();
        row.icon = appIconCache().appIcon(e.bundleID);
        rows << row;
    }
    return rows;
}

PrivacyExclusion windowExclusion(const OnScreenWindow &window) {
    PrivacyExclusion e;
    e.id = QUuid::createUuid();
    e.appName = window.appName;
    e.bundleID = window.bundleID;
    e.windowTitle = window.title;
    return e;
}

QString windowPickerScopeLabel(const OnScreenWindow &window) {
    return window.title.isEmpty() ? QStringLiteral("Every window") : window.title;
}

QString windowPickerRowAccessibilityLabel(const OnScreenWindow &window) {
    return window.title.isEmpty() ? window.appName + QStringLiteral(", every window")
                                  : window.appName + QStringLiteral(", ") + window.title;
}

void addAppToExclude(AppModel &model) {
    model.chooseAppToExclude();
    if (!model.showsSettings())
        model.openSettings();
}

void excludePickedWindow(AppModel &model, const OnScreenWindow &window) {
    model.addPrivacyExclusion(windowExclusion(window));
}

} // namespace velmora
