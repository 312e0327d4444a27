#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace velmora {

class LoginItem;
class OpenAtLoginSetting;

// The "Open at login" rows of the General settings: the toggle with its
// status line, the approval buttons while the system waits for the user's
// approval, and the last failure. Reads the login item again when it comes on
// screen and whenever the application becomes active.
class OpenAtLoginRow : public QWidget {
    Q_OBJECT
public:
    explicit OpenAtLoginRow(LoginItem &item, QWidget *parent = nullptr);

    OpenAtLoginSetting &setting() const { return *m_setting; }
    QCheckBox *toggle() const { return m_toggle; }
    QLabel *subtitle() const { return m_subtitle; }
    QPushButton *approveButton() const { return m_approve; }
    QPushButton *cancelRequestButton() const { return m_cancelRequest; }
    QLabel *errorLabel() const { return m_error; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sync();

    OpenAtLoginSetting *m_setting = nullptr;
    QCheckBox *m_toggle = nullptr;
    QLabel *m_subtitle = nullptr;
    QPushButton *m_approve = nullptr;
    QPushButton *m_cancelRequest = nullptr;
    QLabel *m_error = nullptr;
};

} // namespace velmora
