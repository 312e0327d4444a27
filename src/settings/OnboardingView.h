#pragma once

#include <QWidget>

class QComboBox;
class QPushButton;

namespace velmora {

class AppModel;
class PermissionGrantRow;

// The first-run screen: what Velmora does, the slot length, the two
// permissions with their grant buttons, and Continue, which stays disabled
// until Screen Recording is allowed (Return clicks it once enabled).
// Continuing marks onboarding as done; the window then shows the Day Replay.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingView(AppModel &model, QWidget *parent = nullptr);

    QComboBox *slotGrainPicker() const { return m_grain; }
    PermissionGrantRow *screenRecordingRow() const { return m_screenRecording; }
    PermissionGrantRow *accessibilityRow() const { return m_accessibility; }
    QPushButton *continueButton() const { return m_continue; }

    void finishOnboarding();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    AppModel &m_model;
    QComboBox *m_grain = nullptr;
    PermissionGrantRow *m_screenRecording = nullptr;
    PermissionGrantRow *m_accessibility = nullptr;
    QPushButton *m_continue = nullptr;
};

} // namespace velmora
