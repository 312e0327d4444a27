#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

namespace velmora {

class AppModel;

// Velmora's privacy settings: both grants, what each records, and a button to
// allow or revoke each. It follows the model, so a grant that changes
// elsewhere (a poll, a tick) shows at once.
class PrivacyDialog : public QDialog {
    Q_OBJECT
public:
    explicit PrivacyDialog(AppModel &model, QWidget *parent = nullptr);

    AppModel *model() const { return m_model; }
    QPushButton *screenRecordingButton() const { return m_screenButton; }
    QPushButton *accessibilityButton() const { return m_accessibilityButton; }
    QLabel *screenRecordingState() const { return m_screenState; }
    QLabel *accessibilityState() const { return m_accessibilityState; }

    // Re-reads both grants.
    void refresh();

private:
    QPointer<AppModel> m_model;
    QLabel *m_screenState = nullptr;
    QLabel *m_accessibilityState = nullptr;
    QPushButton *m_screenButton = nullptr;
    QPushButton *m_accessibilityButton = nullptr;
};

// Shows the one privacy dialog of the process (made on first use, deleted
// when closed), in front. Main thread only.
PrivacyDialog *showPrivacyDialog(AppModel &model);

} // namespace velmora
