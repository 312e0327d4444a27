#pragma once

#include <QGroupBox>
#include <QPointer>

class QPushButton;
class QVBoxLayout;

namespace velmora {

class AppModel;

// The "Excluded windows" section of the Privacy settings: one row per
// exclusion whose app is found (icon, name, scope, remove button), then "Add
// App…" and "Add Window…" at the trailing end, and the footer. Follows the
// model's list as it changes.
class ExclusionListSection : public QGroupBox {
    Q_OBJECT
public:
    explicit ExclusionListSection(AppModel &model, QWidget *parent = nullptr);

    QPushButton *addAppButton() const { return m_addApp; }
    QPushButton *addWindowButton() const { return m_addWindow; }
    // The rows shown now.
    QList<QWidget *> rows() const;

Q_SIGNALS:
    // "Add Window…": the settings show the window picker in place of the form.
    void addWindowRequested();

private:
    void rebuildRows();

    QPointer<AppModel> m_model;
    QVBoxLayout *m_rows = nullptr;
    QPushButton *m_addApp = nullptr;
    QPushButton *m_addWindow = nullptr;
};

} // namespace velmora
