#include "settings/ExclusionListSection.h"

#include "core/AppIconCache.h"
#include "model/AppModel.h"
#include "platform/Platform.h"
#include "settings/ElidedLabel.h"
#include "settings/PrivacyExclusionRows.h"
#include "settings/ReadableText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {
namespace {

constexpr int kIconSide = 22;

// Fallback symbols: a generic app for a whole-app exclusion, a window for one
// that names a window.
QIcon fallbackIcon(bool wholeApp, const QStyle *style) {
    return wholeApp ? QIcon::fromTheme(QStringLiteral("application-x-executable"),
                                       style->standardIcon(QStyle::SP_FileIcon))
                    : QIcon::fromTheme(QStringLiteral("window"),
                                       style->standardIcon(QStyle::SP_TitleBarNormalButton));
}

QWidget *makeRow(const ExclusionRow &row, AppModel &model, QWidget *parent) {
    auto *widget = new QWidget(parent);
    widget->setObjectName(QStringLiteral("settings.exclusion"));
    widget->setAccessibleName(row.appName + QStringLiteral(", ") + row.scopeLabel);
    widget->setProperty("exclusionId", row.id);
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(10);

    auto *icon = new QLabel(widget);
    icon->setObjectName(QStringLiteral("settings.exclusion.icon"));
    icon->setFixedSize(kIconSide, kIconSide);
    icon->setProperty("fallback", !row.icon.has_value());
    const QIcon shown = row.icon ? *row.icon : fallbackIcon(row.wholeApp, widget->style());
    icon->setPixmap(shown.pixmap(QSize(kIconSide, kIconSide), widget->devicePixelRatioF()));
    layout->addWidget(icon);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *name = new QLabel(row.appName, widget);
    auto *scope = new ElidedLabel(row.scopeLabel, Qt::ElideMiddle, widget);
    scope->setObjectName(QStringLiteral("settings.exclusion.scope"));
    makeSecondaryCaption(scope);
    texts->addWidget(name);
    texts->addWidget(scope);
    layout->addLayout(texts, 1);
    layout->addSpacing(8);

    auto *remove = new QToolButton(widget);
    remove->setObjectName(QStringLiteral("settings.exclusion.remove"));
    remove->setAutoRaise(true);
    remove->setIcon(QIcon::fromTheme(QStringLiteral("list-remove"),
                                     widget->style()->standardIcon(QStyle::SP_DialogDiscardButton)));
    remove->setToolTip(QStringLiteral("Remove"));
    remove->setAccessibleName(QStringLiteral("Remove ") + row.appName);
    remove->setAccessibleDescription(QStringLiteral("Stops excluding it from stills."));
    QObject::connect(remove, &QToolButton::clicked, widget, [model = QPointer(&model), id = row.id] {
        if (model)
            model->removePrivacyExclusion(id);
    });
    layout->addWidget(remove);
    return widget;
}

} // namespace

ExclusionListSection::ExclusionListSection(AppModel &model, QWidget *parent)
    : QGroupBox(QStringLiteral("Excluded windows"), parent), m_model(&model) {
    setObjectName(QStringLiteral("settings.exclusions"));
    auto *layout = new QVBoxLayout(this);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(4);
    layout->addLayout(m_rows);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_addApp = new QPushButton(QStringLiteral("Add App…"), this);
    m_addApp->setObjectName(QStringLiteral("settings.addApp"));
    m_addApp->setAccessibleDescription(QStringLiteral("Choose an app to cut out of stills."));
    m_addWindow = new QPushButton(QStringLiteral("Add Window…"), this);
    m_addWindow->setObjectName(QStringLiteral("settings.addWindow"));
    m_addWindow->setAccessibleDescription(QStringLiteral("Lists on-screen windows to cut out of stills."));
    buttons->addWidget(m_addApp);
    buttons->addWidget(m_addWindow);
    layout->addLayout(buttons);

    auto *footer = new QLabel(
        QStringLiteral("These apps and windows are cut out of stills. If one is frontmost, that tick is skipped."), this);
    footer->setObjectName(QStringLiteral("settings.exclusions.footer"));
    footer->setWordWrap(true);
    makeSecondaryText(footer);
    layout->addWidget(footer);

    // The popover around this closes for the dialog and goes once the event
    // loop runs again; nothing of this section is touched after the call.
    connect(m_addApp, &QPushButton::clicked, this, [model = m_model] {
        if (model)
            addAppToExclude(*model);
    });
    connect(m_addWindow, &QPushButton::clicked, this, &ExclusionListSection::addWindowRequested);
    connect(&model, &AppModel::privacyExclusionsChanged, this, &ExclusionListSection::rebuildRows);
    rebuildRows();
}

QList<QWidget *> ExclusionListSection::rows() const {
    QList<QWidget *> out;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (QWidget *w = m_rows->itemAt(i)->widget())
            out << w;
    }
    return out;
}

void ExclusionListSection::rebuildRows() {
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (!m_model)
        return;
    for (const ExclusionRow &row : exclusionRows(m_model->privacyExclusions(), *m_model->platform().apps))
        m_rows->addWidget(makeRow(row, *m_model, this));
}

} // namespace velmora
