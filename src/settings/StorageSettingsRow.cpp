#include "settings/StorageSettingsRow.h"

#include "model/AppModel.h"
#include "platform/AccessibleElement.h"
#include "platform/BackgroundExecutor.h"
#include "platform/Platform.h"
#include "settings/ElidedLabel.h"
#include "settings/SettingsSection.h"
#include "settings/StorageCapacityBar.h"
#include "store/StorageUsageMeasure.h"
#include "settings/ReadableText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velmora {

StorageSettingsRow::StorageSettingsRow(AppModel &model, QWidget *parent) : QWidget(parent), m_model(&model) {
    // One element, read as its sentence; what it holds says nothing more.
    markSingleAccessibleElement(this, QAccessible::StaticText);
    setObjectName(QStringLiteral("settings.storage"));
    setAccessibleName(QStringLiteral("Calculating storage."));
    m_states = new QStackedLayout(this);
    m_states->setContentsMargins(0, 0, 0, 0);

    // Not measured yet.
    auto *calculating = new QWidget(this);
    auto *spinnerRow = new QWidget(calculating);
    auto *spinnerLayout = new QHBoxLayout(spinnerRow);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    spinnerLayout->setSpacing(6);
    m_spinner = new QProgressBar(spinnerRow);
    m_spinner->setRange(0, 0); // busy
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(48, 8);
    auto *calculatingText = new QLabel(QStringLiteral("Calculating…"), spinnerRow);
    makeSecondaryText(calculatingText);
    spinnerLayout->addWidget(m_spinner);
    spinnerLayout->addWidget(calculatingText);
    auto *calculatingLayout = new QVBoxLayout(calculating);
    calculatingLayout->setContentsMargins(0, 0, 0, 0);
    calculatingLayout->addWidget(labelledRow(QStringLiteral("Storage"), spinnerRow, calculating));
    m_states->addWidget(calculating);

    // Measured.
    auto *measured = new QWidget(this);
    auto *measuredLayout = new QVBoxLayout(measured);
    measuredLayout->setContentsMargins(0, 0, 0, 0);
    measuredLayout->setSpacing(6);
    // One line; cut at its end when the row is narrow.
    m_figures = new ElidedLabel(QString(), Qt::ElideRight, measured);
    m_figures->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_figures->setObjectName(QStringLiteral("settings.storage.figures"));
    makeSecondaryText(m_figures);
    measuredLayout->addWidget(labelledRow(QStringLiteral("Storage"), m_figures, measured));
    m_bar = new StorageCapacityBar(0, 0, 0, measured);
    measuredLayout->addWidget(m_bar);
    m_states->addWidget(measured);

    connect(&model, &AppModel::showsSettingsChanged, this, [this] {
        if (m_model && m_model->showsSettings())
            remeasureStorage();
    });
    connect(&model, &AppModel::stillRetentionChanged, this, &StorageSettingsRow::remeasureStorage);
    connect(&model, &AppModel::supportFolderEpochChanged, this, &StorageSettingsRow::remeasureStorage);
}

StorageSettingsRow::~StorageSettingsRow() { cancelMeasurement(); }

void StorageSettingsRow::cancelMeasurement() {
    if (m_measureCancelled)
        m_measureCancelled->store(true);
    m_measureCancelled.reset();
}

void StorageSettingsRow::remeasureStorage() {
    if (!m_model)
        return;
    cancelMeasurement();
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_measureCancelled = cancelled;
    const SupportFolderLocation folder = m_model->platform().supportFolder;
    runInBackground<StorageUsage>(
        m_model->backgroundExecutor(), this,
        [folder, cancelled] { return measureStorageUsage(folder, [cancelled] { return cancelled->load(); }); },
        [this, cancelled](StorageUsage usage) {
            // Overtaken by a newer measurement, or the row left the screen.
            if (cancelled->load())
                return;
            showUsage(usage);
        });
}

void StorageSettingsRow::showUsage(const StorageUsage &usage) {
    m_storage = usage;
    m_figures->setFullText(compactText(usage));
    const bool volumeKnown = usage.totalBytes && *usage.totalBytes > 0 && usage.freeBytes;
    m_bar->setVisible(volumeKnown);
    if (volumeKnown)
        m_bar->setBytes(usage.usedBytes, *usage.freeBytes, *usage.totalBytes);
    setAccessibleName(sentenceText(usage));
    m_states->setCurrentIndex(1);
}

void StorageSettingsRow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        remeasureStorage();
}

void StorageSettingsRow::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        cancelMeasurement();
}

} // namespace velmora
