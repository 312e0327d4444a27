#pragma once

#include "capture/OnScreenWindow.h"
#include "core/PrivacyExclusion.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace velmora {

class AppCatalog;
class AppModel;

// What one row of the exclusion list shows.
struct ExclusionRow {
    QUuid id;
    QString appName;
    QString scopeLabel;        // the window title, or "Every window"
    bool wholeApp = true;      // the fallback symbol: an app, or a window
    std::optional<QIcon> icon; // the app's icon; none: the fallback symbol
};

// The rows of the exclusion list: the entries of `exclusions` whose app is
// this application, installed or running, in the stored order.
QList<ExclusionRow> exclusionRows(const QList<PrivacyExclusion> &exclusions, const AppCatalog &apps);

// A picked window as an exclusion: a fresh id, the window's app and title (an
// untitled window gives a whole-app exclusion), no needles.
PrivacyExclusion windowExclusion(const OnScreenWindow &window);

// The picker row's second line: the title, or "Every window" without one.
QString windowPickerScopeLabel(const OnScreenWindow &window);
// The picker row's accessibility label: "<app>, <title>", or
// "<app>, every window" for an untitled window.
QString windowPickerRowAccessibilityLabel(const OnScreenWindow &window);

// The actions of the Privacy settings.
// "Add App…": asks for an app to exclude, then shows the settings again when
// they closed meanwhile.
void addAppToExclude(AppModel &model);
// A window picked in the window picker becomes an exclusion (a duplicate is
// dropped by the model).
void excludePickedWindow(AppModel &model, const OnScreenWindow &window);

} // namespace velmora
