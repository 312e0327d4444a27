#include "shell/VelmoraRoot.h"

#include "model/AppModel.h"
#include "replay/window/DayReplayView.h"
#include "shell/WindowTitleWriter.h"
#include "settings/OnboardingView.h"
#include "settings/SettingsGear.h"

#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Stand-in for a root made without a model or without a way to make the
// Day Replay view.
QWidget *makePlaceholder(const QString &name, const QString &text) {
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(text);
    return label;
}

QWidget *makeDayReplay() { return makePlaceholder(QStringLiteral("replay.placeholder"), QStringLiteral("Day Replay")); }

} // namespace

VelmoraRoot::VelmoraRoot(OpenWindowAction openWindow, ReplayViewFactory makeReplay, AppModel *model, QWidget *parent)
    : QWidget(parent), m_model(model ? model : AppModel::shared()), m_openWindow(std::move(openWindow)),
      m_makeReplay(std::move(makeReplay)) {
    setMinimumSize(minimumContentWidth, minimumContentHeight);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_titleWriter = new WindowTitleWriter(QStringLiteral("Velmora"), this);
    m_titleWriter->lower();
    if (m_model) {
        connect(m_model, &AppModel::hasCompletedOnboardingChanged, this, &VelmoraRoot::showContent);
        connect(m_model, &AppModel::recordsLoadedChanged, this, &VelmoraRoot::showContent);
    }
    showContent();
}

void VelmoraRoot::showContent() {
    const bool replay = m_model && m_model->hasCompletedOnboarding();
    // While a month of records is read, the window shows at once, empty,
    // and the Day Replay follows with the day in it.
    const bool loading = replay && !m_model->recordsLoaded();
    if (m_content && replay == m_contentIsReplay && loading == m_contentIsLoading)
        return;
    if (m_content) {
        // Later: the old view may be the one whose handler changed the flag.
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    if (loading) {
        m_content = new QWidget;
        m_content->setObjectName(QStringLiteral("replay.loading"));
    } else if (replay && m_makeReplay)
        m_content = m_makeReplay(*m_model);
    else
        m_content = replay || !m_model ? makeDayReplay() : new OnboardingView(*m_model);
    m_contentIsReplay = replay;
    m_contentIsLoading = loading;
    if (auto *view = qobject_cast<DayReplayView *>(m_content.data()))
        connect(view, &DayReplayView::settingsGearPlacementChanged, this, &VelmoraRoot::positionGear);
    m_layout->addWidget(m_content);
    placeGear();
}

void VelmoraRoot::placeGear() {
    // A fresh gear for each content, as each screen has its own: the old one
    // leaving closes the settings, and the new one starts at General.
    if (m_gear) {
        m_gear->hide();
        m_gear->deleteLater();
    }
    if (!m_model)
        return;
    m_gear = new SettingsGear(*m_model, this);
    positionGear();
    m_gear->raise();
    if (isVisible())
        m_gear->show();
}

void VelmoraRoot::positionGear() {
    if (!m_gear)
        return;
    m_gear->setContainerSize(QSizeF(size()));
    // Over the Day Replay view the gear stays left of its notes panel.
    auto *replay = qobject_cast<DayReplayView *>(m_content.data());
    const int trailing = replay ? int(replay->settingsGearTrailingPadding()) : gearInset;
    if (replay)
        replay->setSettingsGearSize(m_gear->size());
    m_gear->move(width() - trailing - m_gear->width(), height() - gearInset - m_gear->height());
    m_gear->raise();
}

void VelmoraRoot::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    positionGear();
}

void VelmoraRoot::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    rememberOpenWindow();
}

void VelmoraRoot::rememberOpenWindow() {
    if (m_openWindow)
        storedOpenWindowAction() = m_openWindow;
}

} // namespace velmora
