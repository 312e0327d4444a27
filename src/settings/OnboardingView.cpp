#include "settings/OnboardingView.h"

#include "model/AppModel.h"
#include "platform/AccessibleElement.h"
#include "settings/GeneralPane.h"
#include "settings/PermissionGrantRow.h"
#include "settings/PermissionRequests.h"
#include "settings/SettingsSection.h"
#include "settings/ReadableText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace velmora {

OnboardingView::OnboardingView(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("onboarding"));
    setAccessibleName(QStringLiteral("Set up Velmora"));
    setAutoFillBackground(true);

    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->addStretch(1);

    auto *form = new QWidget(this);
    form->setMaximumWidth(520);
    form->setMinimumWidth(460);
    auto *formLayout = new QVBoxLayout(form);

    auto *intro = new SettingsSection(QString(), form);
    auto *text = new QLabel(QStringLiteral("Velmora captures stills of your day on this computer so you can rewind "
                                           "them later. Everything stays on this computer."),
                            intro);
    text->setWordWrap(true);
    makeSecondaryText(text);
    intro->rows()->addWidget(text);
    m_grain = new QComboBox(intro);
    m_grain->setObjectName(QStringLiteral("onboarding.slotGrain"));
    m_grain->setAccessibleName(QStringLiteral("Group stills every"));
    nameComboBoxByLabel(m_grain);
    for (SlotGrain grain : allSlotGrains())
        m_grain->addItem(slotGrainOptionText(rawValue(grain)), int(rawValue(grain)));
    intro->rows()->addWidget(labelledRow(QStringLiteral("Group stills every"), m_grain, intro));
    connect(m_grain, &QComboBox::activated, this, [this](int index) {
        if (const auto grain = slotGrainFromRawValue(m_grain->itemData(index).toInt()))
            m_model.setSlotGrain(*grain);
    });
    formLayout->addWidget(intro);

    auto *permissions = new SettingsSection(QStringLiteral("Permissions"), form);
    m_screenRecording = makeScreenRecordingRow(model, permissions);
    m_accessibility = makeAccessibilityRow(model, permissions);
    permissions->rows()->addWidget(m_screenRecording);
    permissions->rows()->addWidget(m_accessibility);
    formLayout->addWidget(permissions);
    // Centred between stretches rather than by alignment: an aligned item
    // is given the height its texts need at the window's full width, which
    // is less than they need at the form's own width.
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(form, 0);
    centred->addStretch(1);
    outer->addLayout(centred);

    m_continue = new QPushButton(QStringLiteral("Continue"), this);
    m_continue->setObjectName(QStringLiteral("onboarding.continue"));
    m_continue->setDefault(true);
    connect(m_continue, &QPushButton::clicked, this, &OnboardingView::finishOnboarding);
    outer->addSpacing(12);
    outer->addWidget(m_continue, 0, Qt::AlignHCenter);
    outer->addSpacing(28);
    outer->addStretch(1);

    // Return in the window clicks Continue, but only while it is enabled; it
    // works whatever has the focus (often nothing does on this screen).
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_continue->isEnabled())
                m_continue->click();
        });
    }

    connect(&model, &AppModel::statusChanged, this, &OnboardingView::refresh);
    connect(&model, &AppModel::slotGrainChanged, this, &OnboardingView::refresh);
    refresh();
}

void OnboardingView::refresh() {
    const bool allowed = m_model.status() != WatcherStatus::needsScreenRecording;
    m_continue->setEnabled(allowed);
    m_continue->setAccessibleDescription(allowed ? QStringLiteral("Opens Replay.")
                                                 : QStringLiteral("Unavailable until Screen Recording is on."));
    m_grain->setCurrentIndex(m_grain->findData(int(rawValue(m_model.slotGrain()))));
}

void OnboardingView::finishOnboarding() { m_model.setHasCompletedOnboarding(true); }

void OnboardingView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        refreshPermissions(m_model);
}

} // namespace velmora
