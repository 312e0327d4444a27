#include "replay/window/TodayButton.h"

#include "core/MotionCurves.h"
#include "core/ScheduledAnimation.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <algorithm>

namespace velmora {

namespace {

QColor mixed(const QColor &from, const QColor &to, double t) {
    const auto at = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(at(from.redF(), to.redF()), at(from.greenF(), to.greenF()), at(from.blueF(), to.blueF()),
                            at(from.alphaF(), to.alphaF()));
}

} // namespace

TodayButton::TodayButton(const Clock &clock, Scheduler &scheduler, const DesktopPrefs *prefs, QWidget *parent)
    : QToolButton(parent) {
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setText(goToTodayText);
    m_change = new ScheduledAnimation(clock, scheduler, prefs, this);
    m_change->jumpTo(0.0);
    connect(m_change, &ScheduledAnimation::valueChanged, this, [this] { update(); });
}

void TodayButton::setOnToday(bool onToday, bool animated) {
    const double target = onToday ? 1.0 : 0.0;
    if (onToday == m_onToday && m_change->endValue() == QVariant(target))
        return;
    m_onToday = onToday;
    setText(onToday ? todayText : goToTodayText);
    if (animated)
        m_change->start(todayShown(), target, easeInOutCurve(), changeMs);
    else
        m_change->jumpTo(target);
    update();
}

double TodayButton::todayShown() const { return std::clamp(m_change->value().toDouble(), 0.0, 1.0); }

QColor TodayButton::textColor() const {
    // The accent while another day shows, the secondary colour on today.
    return mixed(palette().color(QPalette::Active, QPalette::Link),
                 palette().color(QPalette::Active, QPalette::PlaceholderText), todayShown());
}

QSize TodayButton::sizeHint() const {
    // As wide as the longer text, whichever shows.
    const QFontMetrics metrics(font());
    const int extra = QToolButton::sizeHint().width() - metrics.horizontalAdvance(text());
    return {std::max(metrics.horizontalAdvance(goToTodayText), metrics.horizontalAdvance(todayText)) + extra,
            QToolButton::sizeHint().height()};
}

void TodayButton::paintEvent(QPaintEvent *) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    const QRect area = style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, this);
    painter.setPen(textColor());
    const double shown = todayShown();
    for (const auto &[text, opacity] : {std::pair{goToTodayText, 1 - shown}, std::pair{todayText, shown}}) {
        if (opacity <= 0)
            continue;
        painter.setOpacity(opacity);
        painter.drawText(area, Qt::AlignCenter | Qt::TextShowMnemonic, text);
    }
}

} // namespace velmora
