#pragma once

#include <QComboBox>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velmora {

class AppModel;
class CheckInSettingsSection;
class ElidedLineEdit;
class OpenAtLoginRow;
class StorageSettingsRow;

// `path` with the home folder written as "~", ending in "/".
QString displayFolderPath(const QString &path, const QString &home);

// The General section of the settings: open at login, the slot length, the retention, the
// support folder, the storage use, the way back to the setup screen and the
// check-in settings. Every control writes the model at once.
class GeneralPane : public QWidget {
    Q_OBJECT
public:
    explicit GeneralPane(AppModel &model, QWidget *parent = nullptr);

    QComboBox *slotGrainPicker() const { return m_grain; }
    QComboBox *retentionPicker() const { return m_retention; }
    // The line under "Keep stills".
    QLabel *retentionNote() const { return m_retentionNote; }
    ElidedLineEdit *folderText() const { return m_folder; }
    StorageSettingsRow *storageRow() const { return m_storage; }
    QPushButton *runSetupButton() const { return m_runSetup; }
    CheckInSettingsSection *checkInSection() const { return m_checkIn; }
    OpenAtLoginRow *openAtLoginRow() const { return m_openAtLogin; }

private:
    void refresh();

    AppModel &m_model;
    QComboBox *m_grain = nullptr;
    QComboBox *m_retention = nullptr;
    QLabel *m_retentionNote = nullptr;
    ElidedLineEdit *m_folder = nullptr;
    StorageSettingsRow *m_storage = nullptr;
    QPushButton *m_runSetup = nullptr;
    CheckInSettingsSection *m_checkIn = nullptr;
    OpenAtLoginRow *m_openAtLogin = nullptr;
};

// The option texts of the slot-grain pickers (settings and onboarding).
QString slotGrainOptionText(int minutes);

} // namespace velmora
