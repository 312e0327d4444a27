#include "shell/ReplayWindowLocator.h"

#include "model/AppModel.h"
#include "core/ElapsedTime.h"
#include "platform/Clock.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace velmora {

namespace {

constexpr double openRequestDebounce = 1.5;

bool canBeMainWindow(const QWidget *w) {
    if (!w->isWindow() || !w->isVisible())
        return false;
    if (w->windowType() != Qt::Window)
        return false; // tool windows, popups, dialogs, sheets, tooltips, splash screens
    const Qt::WindowFlags flags = w->windowFlags();
    if (flags.testFlag(Qt::FramelessWindowHint))
        return false; // no title bar
    if (flags.testFlag(Qt::WindowDoesNotAcceptFocus))
        return false;
    return true;
}

// Creation order of a widget's native window. Qt lists the newest window
// first; widgets without a native window sort last.
qsizetype creationIndex(const QWidget *w, const QWindowList &windows) {
    const QWindow *handle = w->windowHandle();
    const qsizetype i = handle ? windows.indexOf(const_cast<QWindow *>(handle)) : -1;
    return i < 0 ? windows.size() : windows.size() - 1 - i;
}

} // namespace

std::optional<OpenWindowAction> &storedOpenWindowAction() {
    static std::optional<OpenWindowAction> action;
    return action;
}

void rememberOpenWindowAction(const OpenWindowAction &action) {
    if (!storedOpenWindowAction() && action)
        storedOpenWindowAction() = action;
}

std::optional<Date> &lastReplayOpenRequest() {
    static std::optional<Date> last;
    return last;
}

QWidget *findReplayWindow() {
    QList<QWidget *> kept;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (canBeMainWindow(w))
            kept.append(w);
    const QWindowList windows = QGuiApplication::allWindows();
    std::stable_sort(kept.begin(), kept.end(), [&windows](const QWidget *a, const QWidget *b) {
        return creationIndex(a, windows) < creationIndex(b, windows);
    });
    for (QWidget *w : std::as_const(kept))
        if (w->objectName() == replayWindowIdentifier)
            return w;
    return kept.isEmpty() ? nullptr : kept.first();
}

void bringWindowForward(QWidget *window) {
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

namespace {

// `clock` is null only before the model (and so its clock) exists; then
// nothing debounces.
bool showReplayWindowAt(const Clock *clock) {
    if (QWidget *window = findReplayWindow()) {
        bringWindowForward(window);
        return true;
    }
    if (!storedOpenWindowAction())
        return false;
    if (clock) {
        const Date now = clock->now();
        if (lastReplayOpenRequest() && happenedWithin(*lastReplayOpenRequest(), now, openRequestDebounce))
            return true;
        lastReplayOpenRequest() = now;
    }
    // Copy: the action may store another one while it runs.
    const OpenWindowAction action = *storedOpenWindowAction();
    action();
    return true;
}

} // namespace

bool showReplayWindow(const Clock &clock) { return showReplayWindowAt(&clock); }

bool showReplayWindow() {
    AppModel *model = AppModel::shared();
    return showReplayWindowAt(model ? model->platform().clock : nullptr);
}

MenuExtraWindow menuExtraWindow(OpenWindowAction open) {
    return MenuExtraWindow{std::move(open), [](const OpenWindowAction &action) { rememberOpenWindowAction(action); },
                           [] { showReplayWindow(); }};
}

} // namespace velmora
