#include "replay/window/CheckInSaveBanner.h"

#include "platform/PaletteStyleSheet.h"

#include "model/AppModel.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"

#include <QMouseEvent>

namespace velmora {

CheckInSaveBanner::CheckInSaveBanner(AppModel &model, QWidget *parent) : QLabel(parent), m_model(&model) {
    setObjectName(QStringLiteral("replay.checkInSaveBanner"));
    setTextFormat(Qt::PlainText); // the note's own words, never markup
    QFont f = font();
    f.setWeight(QFont::Medium);
    setFont(f);
    setContentsMargins(14, 8, 14, 8);
    setAutoFillBackground(false);
    setPaletteStyleSheet(this, [](const QPalette &palette) {
        return QStringLiteral("velmora--CheckInSaveBanner { background: %1; border: 1px solid %2; border-radius: 14px; }")
            .arg(palette.color(QPalette::Window).name(), palette.color(QPalette::Mid).name());
    });
    setCursor(Qt::PointingHandCursor);
    hide();
    connect(&model, &AppModel::checkInSaveBannerChanged, this, &CheckInSaveBanner::follow);
    follow();
}

CheckInSaveBanner::~CheckInSaveBanner() = default;

void CheckInSaveBanner::follow() {
    const std::optional<QString> text = m_model ? m_model->checkInSaveBanner() : std::nullopt;
    // A new text restarts the wait; no text ends it.
    m_task.reset();
    m_waitingFor = text;
    if (text) {
        setText(*text);
        setAccessibleName(*text);
        adjustSize();
        m_task = m_model->platform().scheduler->after(visibleSeconds, this, [this] { expire(); });
    }
    const bool shown = text.has_value();
    if (shown != isVisible() || shown) {
        setVisible(shown);
        if (shown)
            raise();
        Q_EMIT bannerShownChanged(shown);
    }
}

void CheckInSaveBanner::expire() {
    const std::optional<QString> mine = m_waitingFor;
    m_task.reset();
    m_waitingFor.reset();
    if (m_model && mine && m_model->checkInSaveBanner() == mine)
        m_model->setCheckInSaveBanner(std::nullopt);
}

void CheckInSaveBanner::cancel() {
    if (m_waitingFor)
        expire();
}

void CheckInSaveBanner::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && m_model && rect().contains(event->position().toPoint()))
        m_model->setCheckInSaveBanner(std::nullopt);
    QLabel::mouseReleaseEvent(event);
}

} // namespace velmora
