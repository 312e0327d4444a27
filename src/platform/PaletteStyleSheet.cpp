#include "platform/PaletteStyleSheet.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace velmora {

namespace {

// Owned by the widget; one per widget.
class SheetFollower final : public QObject {
public:
    SheetFollower(QWidget *widget, PaletteStyleSheet make) : QObject(widget), m_widget(widget), m_make(std::move(make)) {
        // A sheet's palette holds every colour, so the widget itself is not
        // told when the palette it would inherit changes: its parent is (a
        // window: the application is told of its own).
        if (QWidget *parent = widget->parentWidget())
            parent->installEventFilter(this);
        else
            qApp->installEventFilter(this);
        apply();
    }
    void setMake(PaletteStyleSheet make) {
        m_make = std::move(make);
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // A new palette: set the sheet again once the event is done, as the
        // style may be polishing the widget right now.
        const auto type = event->type();
        const bool changed = watched == qApp ? type == QEvent::ApplicationPaletteChange
                                             : type == QEvent::PaletteChange && watched == m_widget->parentWidget();
        if (changed && !m_applying && !m_pending) {
            m_pending = true;
            QMetaObject::invokeMethod(this, [this] {
                m_pending = false;
                apply();
            }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void apply() {
        const QWidget *parent = m_widget->parentWidget();
        const QString sheet = m_make(parent ? parent->palette() : QApplication::palette(m_widget));
        if (sheet == m_widget->styleSheet())
            return;
        m_applying = true;
        m_widget->setStyleSheet(sheet);
        m_applying = false;
    }

    QWidget *m_widget;
    PaletteStyleSheet m_make;
    bool m_applying = false;
    bool m_pending = false;
};

} // namespace

void setPaletteStyleSheet(QWidget *widget, PaletteStyleSheet make) {
    for (QObject *child : widget->children())
        if (auto *follower = dynamic_cast<SheetFollower *>(child)) {
            follower->setMake(std::move(make));
            return;
        }
    new SheetFollower(widget, std::move(make));
}

} // namespace velmora
