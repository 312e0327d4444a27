#pragma once

#include "settings/CheckInIntervalEditor.h"
#include "settings/SettingsSection.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace velmora {

class AppModel;
class Stepper;

// The "Check-in" section of the General pane: the prompt switch, how it asks
// (when a session ends, or every work interval), the interval editor in timed
// mode and the minimum session in session-end mode. Every control writes the
// model at once; the typed interval is stored on Return, on focus loss, when
// the section leaves the screen and before a step or a unit change.
class CheckInSettingsSection : public SettingsSection {
    Q_OBJECT
public:
    explicit CheckInSettingsSection(AppModel &model, QWidget *parent = nullptr);

    CheckInIntervalEditor &editor() { return m_editor; }
    QCheckBox *promptToggle() const { return m_toggle; }
    QLabel *promptSubtitle() const { return m_subtitle; }
    QComboBox *modePicker() const { return m_mode; }
    QWidget *intervalRow() const { return m_intervalRow; }
    QLineEdit *intervalField() const { return m_intervalField; }
    Stepper *intervalStepper() const { return m_intervalStepper; }
    QComboBox *unitPicker() const { return m_unit; }
    QWidget *minimumSessionRow() const { return m_minimumRow; }
    Stepper *minimumSessionStepper() const { return m_minimumStepper; }
    QLabel *minimumSessionLabel() const { return m_minimumLabel; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void showEditorText();

    QPointer<AppModel> m_model;
    CheckInIntervalEditor m_editor;
    QCheckBox *m_toggle = nullptr;
    QLabel *m_subtitle = nullptr;
    QComboBox *m_mode = nullptr;
    QWidget *m_intervalRow = nullptr;
    QLineEdit *m_intervalField = nullptr;
    Stepper *m_intervalStepper = nullptr;
    QComboBox *m_unit = nullptr;
    QWidget *m_minimumRow = nullptr;
    QLabel *m_minimumLabel = nullptr;
    Stepper *m_minimumStepper = nullptr;
    QLabel *m_minimumNote = nullptr;
};

} // namespace velmora
