#include "settings/PrivacyPane.h"

#include "settings/ExclusionListSection.h"
#include "settings/PermissionGrantRow.h"
#include "settings/SettingsSection.h"

#include <QVBoxLayout>

namespace velmora {

PrivacyPane::PrivacyPane(AppModel &model, QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    auto *permissions = new SettingsSection(QStringLiteral("Permissions"), this);
    m_screenRecording = makeScreenRecordingRow(model, permissions);
    m_accessibility = makeAccessibilityRow(model, permissions);
    permissions->rows()->addWidget(m_screenRecording);
    permissions->rows()->addWidget(m_accessibility);
    layout->addWidget(permissions);
    m_exclusions = new ExclusionListSection(model, this);
    connect(m_exclusions, &ExclusionListSection::addWindowRequested, this, &PrivacyPane::addWindowRequested);
    layout->addWidget(m_exclusions);
    layout->addStretch(1);
}

} // namespace velmora
