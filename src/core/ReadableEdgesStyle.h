#pragma once

#include <QProxyStyle>

namespace velmora {

// The guidelines ask a control's edge to stand out from what is around it
// by at least 3:1.
inline constexpr double minimumEdgeContrast = 3.0;

// The desktop's style with a check box's edge that can be seen. Fusion (Qt's
// style where the desktop names none) frames the box a shade darker than the
// window, which over a dark window is all but invisible (about 1.1:1) and
// faint over a light one; over Fusion the frame is stroked again in the
// window's text colour, as little of it as reaches 3:1 against the window.
// Other styles draw their own edges and are left as they are.
class ReadableEdgesStyle : public QProxyStyle {
public:
    // Over the application's default style.
    ReadableEdgesStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

    // The colour of a check box's edge over a window of `palette`.
    static QColor checkBoxEdge(const QPalette &palette);

private:
    bool m_fusion = false;
};

} // namespace velmora
