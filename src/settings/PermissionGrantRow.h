#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace velmora {

class AppModel;

// One permission: its name and a line under it, and either a grant button or
// a green "On". Named "permission." and the title without spaces.
class PermissionGrantRow : public QWidget {
    Q_OBJECT
public:
    PermissionGrantRow(const QString &title, const QString &detail, const QString &actionTitle,
                       std::function<void()> action, QWidget *parent = nullptr);

    void setGranted(bool granted);
    bool isGranted() const { return m_granted; }
    QPushButton *button() const { return m_button; }
    QLabel *onLabel() const { return m_on; }
    // The name and detail, read as one element whose value is "On" or "Off".
    QWidget *texts() const { return m_texts; }

private:
    bool m_granted = false;
    QWidget *m_texts = nullptr;
    QPushButton *m_button = nullptr;
    QLabel *m_on = nullptr;
};

// The two rows as onboarding and the settings show them, following the model.
PermissionGrantRow *makeScreenRecordingRow(AppModel &model, QWidget *parent = nullptr);
PermissionGrantRow *makeAccessibilityRow(AppModel &model, QWidget *parent = nullptr);

} // namespace velmora
