#include "settings/CheckInSettingsSection.h"

#include "model/AppModel.h"
#include "platform/AccessibleElement.h"
#include "settings/Stepper.h"
#include "settings/ReadableText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

using FocusCheckInPolicy::Mode;
using FocusCheckInPolicy::Unit;

CheckInSettingsSection::CheckInSettingsSection(AppModel &model, QWidget *parent)
    : SettingsSection(QStringLiteral("Check-in"), parent), m_model(&model), m_editor(model) {
    // 1. The switch, with a subtitle that says how it asks.
    m_toggle = new QCheckBox(QStringLiteral("Check-in prompt"), this);
    m_toggle->setObjectName(QStringLiteral("settings.checkInPrompt"));
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("settings.checkInPrompt.subtitle"));
    m_subtitle->setWordWrap(true);
    makeSecondaryText(m_subtitle);
    rows()->addWidget(m_toggle);
    rows()->addWidget(m_subtitle);
    connect(m_toggle, &QCheckBox::clicked, this, [this](bool on) {
        if (m_model)
            m_model->setCheckInPromptEnabled(on);
    });

    // 2. How it asks.
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("settings.checkInMode"));
    m_mode->setAccessibleName(QStringLiteral("Ask"));
    nameComboBoxByLabel(m_mode);
    for (Mode mode : FocusCheckInPolicy::allModes)
        m_mode->addItem(modeTitle(mode), int(mode));
    rows()->addWidget(labelledRow(QStringLiteral("Ask"), m_mode, this));
    connect(m_mode, &QComboBox::activated, this, [this](int index) {
        if (m_model)
            m_model->setCheckInMode(Mode(m_mode->itemData(index).toInt()));
    });

    // 3. Timed mode: the work interval.
    auto *editor = new QWidget(this);
    auto *editorLayout = new QHBoxLayout(editor);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(6);
    m_intervalField = new QLineEdit(editor);
    m_intervalField->setObjectName(QStringLiteral("settings.checkInInterval"));
    m_intervalField->setAccessibleName(QStringLiteral("Check-in interval"));
    m_intervalField->setFixedWidth(48);
    m_intervalField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_intervalField->installEventFilter(this);
    m_intervalStepper = new Stepper(QStringLiteral("Work interval"), editor);
    m_intervalStepper->setObjectName(QStringLiteral("settings.checkInIntervalStepper"));
    m_unit = new QComboBox(editor);
    m_unit->setObjectName(QStringLiteral("settings.checkInUnit"));
    m_unit->setAccessibleName(QStringLiteral("Unit"));
    nameComboBoxByLabel(m_unit);
    m_unit->setFixedWidth(100);
    for (Unit unit : FocusCheckInPolicy::allUnits)
        m_unit->addItem(unitTitle(unit), int(unit));
    editorLayout->addWidget(m_intervalField);
    editorLayout->addWidget(m_intervalStepper);
    editorLayout->addWidget(m_unit);
    m_intervalRow = labelledRow(QStringLiteral("Work interval"), editor, this);
    rows()->addWidget(m_intervalRow);
    connect(m_intervalField, &QLineEdit::textEdited, this, [this](const QString &text) { m_editor.setText(text); });
    connect(m_intervalField, &QLineEdit::returnPressed, this, [this] {
        m_editor.commit();
        showEditorText();
    });
    connect(m_intervalStepper, &Stepper::incremented, this, [this] {
        m_editor.increment();
        showEditorText();
    });
    connect(m_intervalStepper, &Stepper::decremented, this, [this] {
        m_editor.decrement();
        showEditorText();
    });
    connect(m_unit, &QComboBox::activated, this, [this](int index) {
        m_editor.chooseUnit(Unit(m_unit->itemData(index).toInt()));
        showEditorText();
    });

    // 4. Session-end mode: the minimum session and its note.
    auto *minimum = new QWidget(this);
    auto *minimumLayout = new QHBoxLayout(minimum);
    minimumLayout->setContentsMargins(0, 0, 0, 0);
    minimumLayout->setSpacing(6);
    m_minimumLabel = new QLabel(minimum);
    m_minimumStepper = new Stepper(QStringLiteral("Minimum session"), minimum);
    minimumLayout->addWidget(m_minimumLabel);
    minimumLayout->addWidget(m_minimumStepper);
    m_minimumRow = labelledRow(QStringLiteral("Minimum session"), minimum, this);
    m_minimumRow->setObjectName(QStringLiteral("settings.checkInMinimumSession"));
    m_minimumRow->setAccessibleName(QStringLiteral("Minimum session"));
    m_minimumNote = new QLabel(QStringLiteral("Shorter slots do not prompt, so a brief glance is not a session."), this);
    m_minimumNote->setWordWrap(true);
    makeSecondaryText(m_minimumNote);
    rows()->addWidget(m_minimumRow);
    rows()->addWidget(m_minimumNote);
    connect(m_minimumStepper, &Stepper::incremented, this, [this] {
        if (m_model)
            m_model->setCheckInMinimumSessionMinutes(m_model->checkInMinimumSessionMinutes() + 1);
    });
    connect(m_minimumStepper, &Stepper::decremented, this, [this] {
        if (m_model)
            m_model->setCheckInMinimumSessionMinutes(m_model->checkInMinimumSessionMinutes() - 1);
    });

    connect(&model, &AppModel::checkInPromptEnabledChanged, this, &CheckInSettingsSection::refresh);
    connect(&model, &AppModel::checkInModeChanged, this, &CheckInSettingsSection::refresh);
    connect(&model, &AppModel::checkInMinimumSessionMinutesChanged, this, &CheckInSettingsSection::refresh);
    connect(&model, &AppModel::checkInIntervalChanged, this, [this] {
        m_editor.intervalChanged();
        showEditorText();
        refresh();
    });
    refresh();
}

void CheckInSettingsSection::refresh() {
    if (!m_model)
        return;
    const Mode mode = m_model->checkInMode();
    const auto interval = m_model->checkInInterval();
    m_toggle->setChecked(m_model->checkInPromptEnabled());
    m_subtitle->setText(checkInPromptSubtitle(mode, interval));
    m_toggle->setAccessibleDescription(m_subtitle->text());
    m_mode->setCurrentIndex(m_mode->findData(int(mode)));
    m_unit->setCurrentIndex(m_unit->findData(int(interval.unit)));
    const bool timed = mode == Mode::timed;
    m_intervalRow->setVisible(timed);
    m_minimumRow->setVisible(!timed);
    m_minimumNote->setVisible(!timed);
    const int minutes = m_model->checkInMinimumSessionMinutes();
    m_minimumLabel->setText(minimumSessionText(minutes));
    m_minimumStepper->setAccessibleDescription(minimumSessionText(minutes));
    m_minimumStepper->decrementButton()->setEnabled(minutes > FocusCheckInPolicy::minimumSessionMinutesLowest);
    m_minimumStepper->incrementButton()->setEnabled(minutes < FocusCheckInPolicy::minimumSessionMinutesHighest);
}

void CheckInSettingsSection::showEditorText() {
    if (m_intervalField->text() != m_editor.text())
        m_intervalField->setText(m_editor.text());
}

void CheckInSettingsSection::showEvent(QShowEvent *event) {
    SettingsSection::showEvent(event);
    if (event->spontaneous())
        return;
    m_editor.shown();
    showEditorText();
}

void CheckInSettingsSection::hideEvent(QHideEvent *event) {
    SettingsSection::hideEvent(event);
    // Leaving the screen stores what was typed, so it is never lost.
    m_editor.commit();
}

bool CheckInSettingsSection::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_intervalField && event->type() == QEvent::FocusOut) {
        m_editor.commit();
        showEditorText();
    }
    return SettingsSection::eventFilter(watched, event);
}

} // namespace velmora
