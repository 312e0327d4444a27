#include "settings/GeneralPane.h"

#include "model/AppModel.h"
#include "platform/Platform.h"
#include "platform/AccessibleElement.h"
#include "settings/CheckInSettingsSection.h"
#include "settings/ElidedLineEdit.h"
#include "settings/OpenAtLoginRow.h"
#include "settings/SettingsSection.h"
#include "settings/StorageSettingsRow.h"
#include "settings/ReadableText.h"
#include "settings/WheelNeedsFocus.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

QString displayFolderPath(const QString &path, const QString &home) {
    QString shown = QDir::cleanPath(path);
    const QString cleanHome = QDir::cleanPath(home);
    if (!cleanHome.isEmpty() && cleanHome != QLatin1String("/")) {
        if (shown == cleanHome)
            shown = QStringLiteral("~");
        else if (shown.startsWith(cleanHome + QLatin1Char('/')))
            shown = QLatin1Char('~') + shown.mid(cleanHome.size());
    }
    if (!shown.endsWith(QLatin1Char('/')))
        shown += QLatin1Char('/');
    return shown;
}

QString slotGrainOptionText(int minutes) {
    if (minutes % 60 == 0)
        return minutes == 60 ? QStringLiteral("1 hour") : QString::number(minutes / 60) + QStringLiteral(" hours");
    return QString::number(minutes) + QStringLiteral(" minutes");
}

namespace {

QString retentionOptionText(StillRetention retention) {
    switch (retention) {
    case StillRetention::sixHours: return QStringLiteral("6 hours");
    case StillRetention::twelveHours: return QStringLiteral("12 hours");
    case StillRetention::oneDay: return QStringLiteral("1 day");
    case StillRetention::threeDays: return QStringLiteral("3 days");
    case StillRetention::sevenDays: return QStringLiteral("7 days");
    case StillRetention::thirtyDays: return QStringLiteral("30 days");
    case StillRetention::forever: return QStringLiteral("Forever");
    }
    return {};
}

QString retentionNoteText(bool awaitingChoice) {
    if (awaitingChoice)
        return QStringLiteral("Nothing is deleted until you choose how long to keep stills: the earlier choice was "
                              "lost with the settings file.");
    return QStringLiteral("Older stills are deleted from this computer. Slot times and apps stay, so a past day can "
                          "still be read.");
}

QWidget *pickerRow(const QString &title, const QString &subtitle, QComboBox *picker, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    // The title labels the picker for screen readers (they name a list
    // picker by its choice and read its label from this relation); the
    // label and the picker are siblings so the relation is found.
    auto *titleLabel = new QLabel(title, row);
    titleLabel->setObjectName(QStringLiteral("title"));
    titleLabel->setBuddy(picker);
    grid->addWidget(titleLabel, 0, 0);
    grid->addWidget(subtitleLabel(subtitle, row), 1, 0);
    grid->addWidget(picker, 0, 1, 2, 1, Qt::AlignTop);
    grid->setColumnStretch(0, 1);
    picker->setAccessibleName(title);
    picker->setAccessibleDescription(subtitle);
    nameComboBoxByLabel(picker);
    return row;
}

} // namespace

GeneralPane::GeneralPane(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model) {
    auto *layout = new QVBoxLayout(this);

    // Without a login-item service (none on this desktop) the section is left out.
    if (LoginItem *item = model.platform().loginItem) {
        auto *startup = new SettingsSection(QStringLiteral("Startup"), this);
        m_openAtLogin = new OpenAtLoginRow(*item, startup);
        startup->rows()->addWidget(m_openAtLogin);
        layout->addWidget(startup);
    }

    auto *timeslots = new SettingsSection(QStringLiteral("Timeslots"), this);
    m_grain = new QComboBox(timeslots);
    m_grain->setObjectName(QStringLiteral("settings.slotGrain"));
    for (SlotGrain grain : allSlotGrains())
        m_grain->addItem(slotGrainOptionText(rawValue(grain)), int(rawValue(grain)));
    timeslots->rows()->addWidget(pickerRow(
        QStringLiteral("Group stills every"),
        QStringLiteral("Each timeslot groups stills in that window. The bar runs from the first still to the last "
                       "still, not the full window."),
        m_grain, timeslots));
    connect(m_grain, &QComboBox::activated, this, [this](int index) {
        if (const auto grain = slotGrainFromRawValue(m_grain->itemData(index).toInt()))
            m_model.setSlotGrain(*grain);
    });
    layout->addWidget(timeslots);

    auto *data = new SettingsSection(QStringLiteral("Data"), this);
    m_retention = new QComboBox(data);
    m_retention->setObjectName(QStringLiteral("settings.stillRetention"));
    for (StillRetention retention : allStillRetentions())
        m_retention->addItem(retentionOptionText(retention), int(rawValue(retention)));
    m_retention->setPlaceholderText(QStringLiteral("Choose…"));
    QWidget *retentionRow = pickerRow(QStringLiteral("Keep stills"), retentionNoteText(false), m_retention, data);
    m_retentionNote = retentionRow->findChild<QLabel *>(QStringLiteral("subtitle"));
    data->rows()->addWidget(retentionRow);
    connect(m_retention, &QComboBox::activated, this, [this](int index) {
        if (const auto retention = stillRetentionFromRawValue(m_retention->itemData(index).toInt()))
            m_model.setStillRetention(*retention);
    });

    // Selectable, so the user can copy it; cut in the middle, so both the
    // start and the folder's own name show, until it takes the focus.
    m_folder = new ElidedLineEdit(displayFolderPath(model.platform().supportFolder.path(), QDir::homePath()),
                                  Qt::ElideMiddle, data);
    m_folder->setObjectName(QStringLiteral("settings.folder"));
    m_folder->setAccessibleName(QStringLiteral("Folder"));
    m_folder->setFrame(false);
    makeSecondaryText(m_folder);
    data->rows()->addWidget(labelledRow(QStringLiteral("Folder"), m_folder, data));

    m_storage = new StorageSettingsRow(model, data);
    data->rows()->addWidget(m_storage);

    m_runSetup = new QPushButton(QStringLiteral("Run setup again…"), data);
    m_runSetup->setObjectName(QStringLiteral("settings.runSetup"));
    m_runSetup->setAccessibleDescription(QStringLiteral("Shows the setup screen. Your stills and settings are kept."));
    connect(m_runSetup, &QPushButton::clicked, this, [this] {
        m_model.closeSettings();
        m_model.setHasCompletedOnboarding(false);
    });
    data->rows()->addWidget(m_runSetup, 0, Qt::AlignLeft);
    layout->addWidget(data);

    m_checkIn = new CheckInSettingsSection(model, this);
    layout->addWidget(m_checkIn);
    layout->addStretch(1);
    wheelNeedsKeyboardFocus(this);

    connect(&model, &AppModel::slotGrainChanged, this, &GeneralPane::refresh);
    connect(&model, &AppModel::stillRetentionChanged, this, &GeneralPane::refresh);
    connect(&model, &AppModel::stillRetentionAwaitingChoiceChanged, this, &GeneralPane::refresh);
    connect(&model, &AppModel::hasCompletedOnboardingChanged, this, &GeneralPane::refresh);
    refresh();
}

void GeneralPane::refresh() {
    m_grain->setCurrentIndex(m_grain->findData(int(rawValue(m_model.slotGrain()))));
    // While the retention waits for the user, no option shows as chosen: the
    // default in force deletes nothing, and picking any option (that one
    // included) is the choice.
    const bool awaiting = m_model.stillRetentionAwaitingChoice();
    m_retention->setCurrentIndex(awaiting ? -1 : m_retention->findData(int(rawValue(m_model.stillRetention()))));
    m_retentionNote->setText(retentionNoteText(awaiting));
    m_retention->setAccessibleDescription(retentionNoteText(awaiting));
    m_runSetup->setEnabled(m_model.hasCompletedOnboarding());
}

} // namespace velmora
