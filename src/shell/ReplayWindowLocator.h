#pragma once

#include "platform/Date.h"
#include "replay/window/ReplayWindowChrome.h"
#include "settings/WatcherMenuExtra.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace velmora {

class Clock;


// Opens (creates and shows) a new main window.
using OpenWindowAction = std::function<void()>;

// How the shell reopens its main window after the user closed it: empty at
// start, filled when the main window's root is shown (or by the tray menu when
// still empty), never emptied. Main thread only.
std::optional<OpenWindowAction> &storedOpenWindowAction();
// Stores `action` only when no action is stored yet.
void rememberOpenWindowAction(const OpenWindowAction &action);

// When showReplayWindow last asked for a new main window. Main thread only.
std::optional<Date> &lastReplayOpenRequest();

// The main window, if one is open: among the top-level widgets that are plain
// windows (not tool windows, popups, dialogs or sheets), have a title bar,
// accept focus and are visible (a minimised window stays visible), the one
// named "day-replay", else the first of them in creation order.
QWidget *findReplayWindow();

// Brings the main window forward (restoring it when minimised), or opens a new
// one through the stored action, at most once per 1.5 seconds by `clock`.
// False only when no window is open and no action is stored.
bool showReplayWindow(const Clock &clock);
// The same on the shared model's clock.
bool showReplayWindow();

// The tray's way to the main window: `open` makes a new one; remembering and
// showing go through the functions above.
MenuExtraWindow menuExtraWindow(OpenWindowAction open);

// Restores a minimised window, raises it and gives it the keyboard.
void bringWindowForward(QWidget *window);

} // namespace velmora
