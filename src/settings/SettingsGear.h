#pragma once

#include "platform/Date.h"
#include "settings/SettingsPane.h"
#include "settings/SettingsPopover.h"

#include <QPointer>
#include <QSizeF>
#include <QToolButton>

namespace velmora {

class AppModel;

// How soon after the settings closed a click on the gear is dropped: the
// click that closed the popover must not reopen it.
inline constexpr double gearReopenGuardSeconds = 0.3;

// Whether a click on the gear, with the settings closed at `closedAt`, opens
// them at `now`: only more than 0.3 s later. A close that lies in the future
// (the wall clock was set back) counts as long ago.
bool gearClickOpensSettings(Date closedAt, Date now);

// The popover's size for a content area of `container`: 42 % of its width
// within 380…520, 60 % of its height within 400…620.
QSizeF settingsPopoverSize(QSizeF container);

// The round gear in the bottom-trailing corner of the main window and the
// owner of the settings popover. The settings show exactly while
// AppModel::showsSettings is true; the gear presents a freshly built popover
// each time it turns true and takes it down when it turns false, so every way
// of opening or closing the settings (the gear, the menus, the tray,
// scripting) goes through that one flag. The popover closing itself (a click
// outside it, Escape) closes the settings. The gear leaving the screen closes
// them; coming on screen it finishes a "Settings…" that had to open the
// window first. It remembers the selected section for as long as it lives.
class SettingsGear : public QToolButton {
    Q_OBJECT
public:
    explicit SettingsGear(AppModel &model, QWidget *parent = nullptr);
    ~SettingsGear() override;

    // The size of the content area it lies over (the popover's size follows it).
    void setContainerSize(QSizeF size) { m_containerSize = size; }
    QSizeF containerSize() const { return m_containerSize; }
    SettingsPane pane() const { return m_pane; }
    // The popover while it shows.
    SettingsPopover *popover() const { return m_popover; }

    // The click: closes the settings while they show, else opens them unless
    // they closed 0.3 s ago or less.
    void toggleSettings();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followSettingsFlag();
    void presentPopover();
    void placePopover();
    void dismissPopover();
    void popoverClosed();
    void updateAccessibility();

    QPointer<AppModel> m_model;
    QSizeF m_containerSize;
    SettingsPane m_pane = SettingsPane::general;
    QPointer<SettingsPopover> m_popover;
};

} // namespace velmora
