#include "shell/VelmoraRoot.h"

#include "model/AppModel.h"
#include "shell/WindowTitleWriter.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Stand-ins until the onboarding screen and the Day Replay view exist.
QWidget *makePlaceholder(const QString &name, const QString &text) {
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(text);
    return label;
}

QWidget *makeOnboarding() { return makePlaceholder(QStringLiteral("onboarding"), QStringLiteral("Welcome to Velmora")); }
QWidget *makeDayReplay() { return makePlaceholder(QStringLiteral("replay.placeholder"), QStringLiteral("Day Replay")); }

} // namespace

VelmoraRoot::VelmoraRoot(OpenWindowAction openWindow, AppModel *model, QWidget *parent)
    : QWidget(parent), m_model(model ? model : AppModel::shared()), m_openWindow(std::move(openWindow)) {
    setMinimumSize(minimumContentWidth, minimumContentHeight);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_titleWriter = new WindowTitleWriter(QStringLiteral("Velmora"), this);
    m_titleWriter->lower();
    if (m_model)
        connect(m_model, &AppModel::hasCompletedOnboardingChanged, this, &VelmoraRoot::showContent);
    showContent();
}

void VelmoraRoot::showContent() {
    const bool replay = m_model && m_model->hasCompletedOnboarding();
    if (m_content && replay == m_contentIsReplay)
        return;
    if (m_content) {
        // Later: the old view may be the one whose handler changed the flag.
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = replay ? makeDayReplay() : makeOnboarding();
    m_contentIsReplay = replay;
    m_layout->addWidget(m_content);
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
