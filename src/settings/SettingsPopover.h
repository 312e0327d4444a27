#pragma once

#include "settings/SettingsPane.h"

#include "platform/PopoverWindow.h"

#include <QPointer>

class QAbstractButton;
class QButtonGroup;
class QScrollArea;
class QVBoxLayout;

namespace velmora {

class AppModel;
class PrivacyWindowPicker;

// The settings popover's content: a segmented section picker over the form of
// the selected section (General or Privacy). A popover window: a click
// outside it or Escape closes it, and it then tells `closed`. It re-reads both
// permissions when it comes on screen and whenever the application becomes
// active, so the permission rows follow a grant made elsewhere.
class SettingsPopover : public PopoverWindow {
    Q_OBJECT
public:
    SettingsPopover(AppModel &model, SettingsPane pane, QWidget *parent = nullptr);

    SettingsPane pane() const { return m_pane; }
    void setPane(SettingsPane pane);
    // The form of the selected section ("settings.form.<raw value>").
    QScrollArea *form() const { return m_form; }
    QAbstractButton *paneButton(SettingsPane pane) const;
    // While true the window picker replaces the whole content; "Add Window…"
    // sets it, a pick or Cancel clears it.
    bool pickingWindow() const { return m_pickingWindow; }
    void setPickingWindow(bool picking);
    PrivacyWindowPicker *windowPicker() const { return m_windowPicker; }

Q_SIGNALS:
    void paneChanged(SettingsPane pane);
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showForm();

    QPointer<AppModel> m_model;
    SettingsPane m_pane;
    QButtonGroup *m_paneButtons = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QScrollArea *m_form = nullptr;
    QWidget *m_sectionPicker = nullptr;
    PrivacyWindowPicker *m_windowPicker = nullptr;
    bool m_pickingWindow = false;
    bool m_toldClosed = false;
};

} // namespace velmora
