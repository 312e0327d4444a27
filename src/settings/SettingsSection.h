#pragma once

#include <QGroupBox>
#include <QString>

class QLabel;

class QVBoxLayout;

namespace velmora {

// One titled section of a settings form: a group box with a text header and
// its rows stacked below. Sections have no footers.
class SettingsSection : public QGroupBox {
    Q_OBJECT
public:
    explicit SettingsSection(const QString &header, QWidget *parent = nullptr);
    QVBoxLayout *rows() const { return m_rows; }

private:
    QVBoxLayout *m_rows = nullptr;
};

// A row with its label on the leading side and `content` on the trailing side.
QWidget *labelledRow(const QString &label, QWidget *content, QWidget *parent = nullptr);
// A title with a secondary line under it (a picker's or a toggle's label).
QWidget *titleAndSubtitle(const QString &title, const QString &subtitle, QWidget *parent = nullptr);
// The secondary line under a row's title.
QLabel *subtitleLabel(const QString &subtitle, QWidget *parent);

} // namespace velmora
