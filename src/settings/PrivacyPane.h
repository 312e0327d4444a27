#pragma once

#include <QWidget>

namespace velmora {

class AppModel;
class PermissionGrantRow;

// The Privacy section of the settings: the two permissions with their grant
// buttons. (The exclusion list joins it below the permissions.)
class PrivacyPane : public QWidget {
    Q_OBJECT
public:
    explicit PrivacyPane(AppModel &model, QWidget *parent = nullptr);
    PermissionGrantRow *screenRecordingRow() const { return m_screenRecording; }
    PermissionGrantRow *accessibilityRow() const { return m_accessibility; }

private:
    PermissionGrantRow *m_screenRecording = nullptr;
    PermissionGrantRow *m_accessibility = nullptr;
};

} // namespace velmora
