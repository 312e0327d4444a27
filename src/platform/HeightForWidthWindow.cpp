#include "platform/HeightForWidthWindow.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

namespace velmora {

namespace {

// Owned by the window it watches.
class HeightForWidthFloor final : public QObject {
public:
    explicit HeightForWidthFloor(QWidget *window) : QObject(window), m_window(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::LayoutRequest:
        case QEvent::Show:
            apply();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void apply() {
        QLayout *layout = m_window->layout();
        if (!layout || !layout->hasHeightForWidth())
            return;
        // Setting it marks the least height as the window's own, so the
        // layout no longer lowers it to its one-line minimum.
        const int needed = layout->totalHeightForWidth(m_window->width());
        if (needed > 0 && needed != m_window->minimumHeight())
            m_window->setMinimumHeight(needed);
    }

    QWidget *m_window;
};

} // namespace

void keepHeightForWidth(QWidget *window) { new HeightForWidthFloor(window); }

} // namespace velmora
