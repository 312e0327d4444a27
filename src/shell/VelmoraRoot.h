#pragma once

#include "model/AppModel.h"
#include "shell/ReplayWindowLocator.h"
#include "settings/SettingsGear.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace velmora {

class WindowTitleWriter;

// Makes the Day Replay view for the model; the shell's factory knows the
// window whose toolbar the view fills.
using ReplayViewFactory = std::function<QWidget *(AppModel &model)>;

// The main window's content: the onboarding screen until onboarding is done,
// the Day Replay view after it (made by the factory each time it is needed),
// switched in place whenever the flag changes.
// Its minimum size is the window's minimum content size. Each time it is shown
// it stores its open-window action process-wide, so the menus, the tray and
// scripting can reopen the window after it was closed. The settings gear lies
// over the bottom-trailing corner of whichever view shows.
class VelmoraRoot : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumContentWidth = 980;
    static constexpr int minimumContentHeight = 600;

    // `model` null means the shared model.
    VelmoraRoot(OpenWindowAction openWindow, ReplayViewFactory makeReplay, AppModel *model = nullptr,
                QWidget *parent = nullptr);

    AppModel *model() const { return m_model; }
    // The view shown now (the onboarding screen, the Day Replay view, or an
    // empty one while the records are read).
    QWidget *content() const { return m_content; }
    SettingsGear *gear() const { return m_gear; }

    // The gear's distance from the window's edges.
    static constexpr int gearInset = 16;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showContent();
    void rememberOpenWindow();
    void placeGear();
    void positionGear();

    QPointer<AppModel> m_model;
    OpenWindowAction m_openWindow;
    ReplayViewFactory m_makeReplay;
    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_content;
    bool m_contentIsReplay = false;
    bool m_contentIsLoading = false;
    WindowTitleWriter *m_titleWriter = nullptr;
    QPointer<SettingsGear> m_gear;
};

} // namespace velmora
