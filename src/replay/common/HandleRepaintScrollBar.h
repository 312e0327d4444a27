#pragma once

#include <QRect>
#include <QScrollBar>

namespace velmora {

// A scroll bar that, when only its value changes, repaints where its handle
// was and where it is instead of the whole bar. A tall bar repainted whole on
// every wheel notch costs the main thread more than the list's own step: the
// raster engine hands fills taller than about a hundred rows to its worker
// threads and waits for them.
class HandleRepaintScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit HandleRepaintScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The handle's rectangle across the bar's whole breadth, with a few
    // pixels either side along it for the edges the style draws outside it.
    QRect handleArea() const;

    QRect m_paintedHandle;
};

} // namespace velmora
