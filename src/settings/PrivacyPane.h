#pragma once

#include <QWidget>

namespace velmora {

class AppModel;
class ExclusionListSection;
class PermissionGrantRow;

// The Privacy section of the settings: the two permissions with their grant
// buttons, then the excluded apps and windows.
class PrivacyPane : public QWidget {
    Q_OBJECT
public:
    explicit PrivacyPane(AppModel &model, QWidget *parent = nullptr);
    PermissionGrantRow *screenRecordingRow() const { return m_screenRecording; }
    PermissionGrantRow *accessibilityRow() const { return m_accessibility; }
    ExclusionListSection *exclusions() const { return m_exclusions; }

Q_SIGNALS:
    // "Add Window…": the popover shows the window picker in place of its content.
    void addWindowRequested();

private:
    PermissionGrantRow *m_screenRecording = nullptr;
    PermissionGrantRow *m_accessibility = nullptr;
    ExclusionListSection *m_exclusions = nullptr;
};

} // namespace velmora
