#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace velmora {

class AppModel;

// Whether this session is a Wayland one (the X11 display, if any, is
// XWayland): no still can be taken there, whatever the user allows.
bool sessionNeedsX11ForCapture();

// What the Day Replay window shows in place of an empty day while the Screen
// Recording permission is missing: what is missing, how to allow it, and the
// button that asks. On Wayland it says that an X11 session is needed.
class PermissionExplainer : public QWidget {
    Q_OBJECT
public:
    // `needsX11` defaults to what this session is.
    explicit PermissionExplainer(AppModel &model, QWidget *parent = nullptr);
    PermissionExplainer(AppModel &model, bool needsX11, QWidget *parent = nullptr);

    // The symbol over the title: a screen with a record badge, in the
    // secondary colour, hidden from assistive technologies.
    QWidget *symbol() const { return m_symbol; }
    // A heading for assistive technologies.
    QLabel *title() const { return m_title; }
    QLabel *message() const { return m_message; }
    QPushButton *button() const { return m_button; }

    static constexpr int symbolSize = 36;

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppModel &m_model;
    QWidget *m_symbol = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_button = nullptr;
};

} // namespace velmora
