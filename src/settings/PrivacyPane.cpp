#include "settings/PrivacyPane.h"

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
    layout->addStretch(1);
}

} // namespace velmora
