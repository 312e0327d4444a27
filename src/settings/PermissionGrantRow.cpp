#include "settings/PermissionGrantRow.h"

#include "model/AppModel.h"
#include "platform/AccessibleElement.h"
#include "settings/AccessibleValue.h"
#include "settings/PermissionRequests.h"
#include "settings/ReadableText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

PermissionGrantRow::PermissionGrantRow(const QString &title, const QString &detail, const QString &actionTitle,
                                       std::function<void()> action, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("permission.") + QString(title).remove(QLatin1Char(' ')));
    setAccessibleName(title);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);

    m_texts = new QWidget(this);
    m_texts->setObjectName(objectName() + QStringLiteral(".texts"));
    m_texts->setAccessibleName(title);
    m_texts->setAccessibleDescription(detail);
    auto *texts = new QVBoxLayout(m_texts);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title, m_texts);
    auto *detailLabel = new QLabel(detail, m_texts);
    detailLabel->setWordWrap(true);
    QFont caption = detailLabel->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    detailLabel->setFont(caption);
    makeSecondaryText(detailLabel);
    texts->addWidget(titleLabel);
    texts->addWidget(detailLabel);
    layout->addWidget(m_texts, 1);
    layout->addSpacing(8);

    m_button = new QPushButton(actionTitle, this);
    m_button->setObjectName(objectName() + QStringLiteral(".grant"));
    m_button->setAccessibleName(actionTitle + QLatin1Char(' ') + title);
    m_button->setAccessibleDescription(QStringLiteral("Asks for access. You allow it in Velmora’s own dialog."));
    connect(m_button, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    layout->addWidget(m_button, 0, Qt::AlignVCenter);

    m_on = new QLabel(QStringLiteral("\u2714 On"), this);
    m_on->setObjectName(objectName() + QStringLiteral(".on"));
    makeAccentText(m_on, QColor(0x2e, 0x9e, 0x44));
    // The row's value says "On" already.
    markDecorativeAccessibleElement(m_on);
    layout->addWidget(m_on, 0, Qt::AlignVCenter);

    m_granted = true; // so the first call below applies
    setGranted(false);
}

void PermissionGrantRow::setGranted(bool granted) {
    if (granted == m_granted && accessibleValue(m_texts).size())
        return;
    m_granted = granted;
    m_button->setVisible(!granted);
    m_on->setVisible(granted);
    setAccessibleValue(m_texts, granted ? QStringLiteral("On") : QStringLiteral("Off"));
}

PermissionGrantRow *makeScreenRecordingRow(AppModel &model, QWidget *parent) {
    QPointer<AppModel> m(&model);
    auto *row = new PermissionGrantRow(QStringLiteral("Screen Recording"), QStringLiteral("Required for stills."),
                                       QStringLiteral("Grant"),
                                       [m] {
                                           if (m)
                                               requestScreenRecording(*m);
                                       },
                                       parent);
    auto follow = [row, m] {
        if (m)
            row->setGranted(m->status() != WatcherStatus::needsScreenRecording);
    };
    QObject::connect(&model, &AppModel::statusChanged, row, follow);
    follow();
    return row;
}

PermissionGrantRow *makeAccessibilityRow(AppModel &model, QWidget *parent) {
    QPointer<AppModel> m(&model);
    auto *row = new PermissionGrantRow(QStringLiteral("Accessibility"),
                                       QStringLiteral("Optional tape of app and focus changes. No keystrokes."),
                                       QStringLiteral("Grant"),
                                       [m] {
                                           if (m)
                                               grantAccessibility(*m);
                                       },
                                       parent);
    auto follow = [row, m] {
        if (m)
            row->setGranted(m->accessibilityTrusted());
    };
    QObject::connect(&model, &AppModel::accessibilityTrustedChanged, row, follow);
    follow();
    return row;
}

} // namespace velmora
