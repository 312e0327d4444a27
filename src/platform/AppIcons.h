#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// Where an application's icon is drawn from: names to look up in the icon
// theme, best first, or an image file named by the desktop entry.
struct AppIconSource {
    QStringList themeNames;
    QString filePath;

    bool isEmpty() const { return themeNames.isEmpty() && filePath.isEmpty(); }
    friend bool operator==(const AppIconSource &, const AppIconSource &) = default;
};

// Finds the icon of an installed application. Main thread.
class AppIconResolver {
public:
    virtual ~AppIconResolver() = default;
    // The icon of the app installed under this desktop-file ID.
    virtual std::optional<AppIconSource> iconForDesktopFileId(const QString &desktopFileId) const = 0;
    // The icon of the installed app with this name (the name the user sees,
    // compared without regard to case).
    virtual std::optional<AppIconSource> iconForAppName(const QString &appName) const = 0;
};

// The icon an icon source names: the first theme name the icon theme has,
// else the image file. Nothing when neither gives an image.
std::optional<QIcon> loadAppIcon(const AppIconSource &source);

} // namespace velmora
