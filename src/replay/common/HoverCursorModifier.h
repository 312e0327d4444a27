#pragma once

#include <QCursor>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace velmora {

class AppModel;

// Shows `cursor` while the pointer is over a widget (the pointing hand over
// links and chips, the I-beam over note texts) and the arrow again when it
// leaves; does nothing while the settings show. Hover cursors are
// application override cursors, so `restoreArrowCursor` clears them all.
class HoverCursorModifier : public QObject {
    Q_OBJECT
public:
    HoverCursorModifier(QWidget *widget, const QCursor &cursor, AppModel &model);
    ~HoverCursorModifier() override;

    bool isShowingCursor() const { return m_pushed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pop();

    QPointer<QWidget> m_widget;
    QCursor m_cursor;
    QPointer<AppModel> m_model;
    bool m_pushed = false;
};

// Drops every hover cursor: the pointer shows the arrow.
void restoreArrowCursor();

} // namespace velmora
