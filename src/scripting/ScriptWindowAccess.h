#pragma once

#include <QImage>
#include <QString>
#include <variant>

namespace velmora {

// Why a window screenshot failed; the texts are what the script is told.
enum class WindowShotError { noWindow, notOnScreen, noEncoder };

QString windowShotErrorText(WindowShotError error);

// What scripting needs of the application's windows. The shell implements it
// over its main window; without a shell there is no window.
class ScriptWindowAccess {
public:
    virtual ~ScriptWindowAccess() = default;

    // The main window exists, is shown and is not minimised.
    virtual bool isReplayWindowVisible() const = 0;
    // A main window exists or can be opened again.
    virtual bool canShowReplayWindow() const = 0;
    // Brings the main window forward, opening one when needed; false when
    // none exists and none can be opened.
    virtual bool showReplayWindow() = 0;
    // The main window's content as drawn now, or why there is none.
    virtual std::variant<QImage, WindowShotError> grabMainWindow() = 0;
};

} // namespace velmora
