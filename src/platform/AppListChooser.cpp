#include "platform/AppListChooser.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr int appIndexRole = Qt::UserRole;

} // namespace

AppListDialog::AppListDialog(const QList<InstalledApp> &apps, const QString &message, const QString &acceptLabel,
                             QWidget *parent)
    : QDialog(parent), m_apps(apps) {
    setObjectName(QStringLiteral("settings.addApp.dialog"));
    setWindowTitle(message);
    setModal(true);
    resize(420, 480);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(message, this);
    title->setWordWrap(true);
    layout->addWidget(title);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("settings.addApp.search"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setAccessibleName(QStringLiteral("Search applications"));
    m_search->setClearButtonEnabled(true);
    m_search->installEventFilter(this);
    layout->addWidget(m_search);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("settings.addApp.list"));
    m_list->setAccessibleName(QStringLiteral("Applications"));
    m_list->setIconSize(QSize(24, 24));
    m_list->setUniformItemSizes(true);
    for (qsizetype i = 0; i < m_apps.size(); ++i) {
        const InstalledApp &app = m_apps[i];
        auto *item = new QListWidgetItem(app.name, m_list);
        item->setData(appIndexRole, int(i));
        item->setToolTip(app.desktopFileId);
        if (const std::optional<QIcon> icon = loadAppIcon(app.icon))
            item->setIcon(*icon);
    }
    layout->addWidget(m_list, 1);
    m_none = new QLabel(QStringLiteral("No application matches."), this);
    m_none->setObjectName(QStringLiteral("settings.addApp.none"));
    m_none->setForegroundRole(QPalette::PlaceholderText);
    m_none->setAlignment(Qt::AlignCenter);
    m_none->hide();
    layout->addWidget(m_none);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_accept = buttons->addButton(acceptLabel, QDialogButtonBox::AcceptRole);
    m_accept->setObjectName(QStringLiteral("settings.addApp.accept"));
    m_accept->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_search, &QLineEdit::textChanged, this, &AppListDialog::filter);
    connect(m_list, &QListWidget::currentItemChanged, this, &AppListDialog::followCurrent);
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    m_search->setFocus();
    filter(QString());
}

QStringList AppListDialog::shownNames() const {
    QStringList names;
    for (int i = 0; i < m_list->count(); ++i)
        if (!m_list->item(i)->isHidden())
            names << m_list->item(i)->text();
    return names;
}

void AppListDialog::filter(const QString &text) {
    const QString needle = text.trimmed();
    QListWidgetItem *first = nullptr;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        const InstalledApp &app = m_apps[item->data(appIndexRole).toInt()];
        const bool matches = needle.isEmpty() || app.name.contains(needle, Qt::CaseInsensitive)
                             || app.desktopFileId.contains(needle, Qt::CaseInsensitive);
        item->setHidden(!matches);
        if (matches && !first)
            first = item;
    }
    // The current app stays while it matches; else the first that does.
    if (!m_list->currentItem() || m_list->currentItem()->isHidden())
        m_list->setCurrentItem(first);
    m_none->setVisible(!first);
    m_list->setVisible(first);
    followCurrent();
}

void AppListDialog::followCurrent() {
    QListWidgetItem *current = m_list->currentItem();
    m_accept->setEnabled(current && !current->isHidden());
    if (current)
        m_list->scrollToItem(current);
}

bool AppListDialog::eventFilter(QObject *watched, QEvent *event) {
    // Up and Down in the search field move through the list, so the user
    // never has to leave the field.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            QCoreApplication::sendEvent(m_list, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AppListDialog::accept() {
    QListWidgetItem *current = m_list->currentItem();
    if (!current || current->isHidden())
        return;
    m_chosen = m_apps[current->data(appIndexRole).toInt()];
    QDialog::accept();
}

std::optional<InstalledApp> AppListChooser::chooseApp(const QList<InstalledApp> &apps, const QString &message,
                                                      const QString &acceptLabel) {
    AppListDialog dialog(apps, message, acceptLabel);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

} // namespace velmora
