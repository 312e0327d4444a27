#pragma once

#include <QString>
#include <QWidget>

namespace velmora {

// An invisible widget that keeps the title of the window it sits in equal to
// its own `title`: when it is made, whenever its title changes, and whenever
// it lands in a window (reparented or shown).
class WindowTitleWriter : public QWidget {
    Q_OBJECT
public:
    explicit WindowTitleWriter(const QString &title, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);

protected:
    bool event(QEvent *event) override;

private:
    void writeTitle();

    QString m_title;
};

} // namespace velmora
