#pragma once

#include "platform/AppChooser.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace velmora {

// The desktop's applications by name and icon, in a modal dialog: a search
// field above the list narrows it as the user types (any part of the name or
// of the desktop-file ID, in any case); Return or a double click chooses the
// current app, Escape cancels. The first app that matches is current, so
// typing a name and Return chooses it.
class AppListDialog : public QDialog {
    Q_OBJECT
public:
    AppListDialog(const QList<InstalledApp> &apps, const QString &message, const QString &acceptLabel,
                  QWidget *parent = nullptr);

    // The current app once the dialog was accepted; nothing otherwise.
    std::optional<InstalledApp> chosen() const { return m_chosen; }
    // The names the list shows now, in order.
    QStringList shownNames() const;

    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    QPushButton *acceptButton() const { return m_accept; }

    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void filter(const QString &text);
    void followCurrent();

    QList<InstalledApp> m_apps;
    QLineEdit *m_search;
    QListWidget *m_list;
    QLabel *m_none;
    QPushButton *m_accept;
    std::optional<InstalledApp> m_chosen;
};

// The platform's app picker on Linux: the dialog above.
class AppListChooser final : public AppChooser {
public:
    std::optional<InstalledApp> chooseApp(const QList<InstalledApp> &apps, const QString &message,
                                          const QString &acceptLabel) override;
};

} // namespace velmora
