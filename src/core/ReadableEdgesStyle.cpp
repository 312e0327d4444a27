#include "core/ReadableEdgesStyle.h"

#include "core/TextContrast.h"

#include <QPainter>
#include <QStyleOption>

namespace velmora {

ReadableEdgesStyle::ReadableEdgesStyle()
    : m_fusion(baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) {}

QColor ReadableEdgesStyle::checkBoxEdge(const QPalette &palette) {
    const QColor window = palette.color(QPalette::Window);
    // Fusion's own edge: its outline (the window darkened) a little lighter.
    const QColor fusion = window.darker(140).lighter(110);
    return readableOn(fusion, window, palette.color(QPalette::WindowText), minimumEdgeContrast);
}

void ReadableEdgesStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                       const QWidget *widget) const {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (!m_fusion || element != PE_IndicatorCheckBox)
        return;
    // With the keyboard on it Fusion frames the box in the highlight colour.
    if ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange))
        return;
    // The same frame as Fusion's, in its place.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->translate(0.5, 0.5);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(checkBoxEdge(option->palette)));
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

} // namespace velmora
