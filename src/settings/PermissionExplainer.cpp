#include "settings/PermissionExplainer.h"

#include "model/AppModel.h"
#include "platform/AccessibleElement.h"
#include "settings/PermissionRequests.h"
#include "settings/ReadableText.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace velmora {

namespace {

// A screen with a record badge, 36 points, in the secondary text colour:
// the desktop's symbolic icon of a shared screen, else drawn here.
class ExplainerSymbol final : public QWidget {
public:
    explicit ExplainerSymbol(QWidget *parent) : QWidget(parent) {
        setFixedSize(PermissionExplainer::symbolSize, PermissionExplainer::symbolSize);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const QColor ink = palette().color(QPalette::WindowText);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QIcon themed = QIcon::fromTheme(QStringLiteral("screen-shared-symbolic"));
        if (!themed.isNull()) {
            // A symbolic icon takes the colour of the text around it.
            QPixmap tinted = themed.pixmap(size(), devicePixelRatioF());
            QPainter tint(&tinted);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(tinted.rect(), ink);
            tint.end();
            p.drawPixmap(rect(), tinted);
            return;
        }
        p.setPen(QPen(ink, 2, Qt::DashLine, Qt::RoundCap));
        p.drawRoundedRect(QRectF(2, 5, 28, 21), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Window));
        p.drawEllipse(QPointF(28, 26), 8, 8);
        p.setBrush(ink);
        p.drawEllipse(QPointF(28, 26), 6, 6);
    }
};

} // namespace

bool sessionNeedsX11ForCapture() {
    return QGuiApplication::platformName() == QLatin1String("wayland")
           || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

PermissionExplainer::PermissionExplainer(AppModel &model, QWidget *parent)
    : PermissionExplainer(model, sessionNeedsX11ForCapture(), parent) {}

PermissionExplainer::PermissionExplainer(AppModel &model, bool needsX11, QWidget *parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("permissions.explainer"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    layout->addStretch(1);

    // What the symbol shows is said by the title: screen readers pass it by.
    m_symbol = new ExplainerSymbol(this);
    m_symbol->setObjectName(QStringLiteral("permissions.explainer.symbol"));
    markDecorativeAccessibleElement(m_symbol);
    makeSecondaryText(m_symbol);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);

    m_title = new QLabel(needsX11 ? QStringLiteral("X11 Session Required") : QStringLiteral("Screen Recording Required"),
                         this);
    m_title->setObjectName(QStringLiteral("permissions.explainer.title"));
    QFont font = m_title->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    m_title->setAlignment(Qt::AlignCenter);
    markSingleAccessibleElement(m_title, QAccessible::Heading);
    m_title->setAccessibleName(m_title->text());
    layout->addWidget(m_title, 0, Qt::AlignHCenter);

    m_message = new QLabel(
        needsX11 ? QStringLiteral("Velmora takes stills only in an X11 session. This is a Wayland session: log out, "
                                  "choose an X11 (Xorg) session at login, then open Velmora again.")
                 : QStringLiteral("Allow Screen Recording, then quit and reopen Velmora to enable capture."),
        this);
    m_message->setObjectName(QStringLiteral("permissions.explainer.message"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setMaximumWidth(380);
    makeSecondaryText(m_message);
    // Centred by stretches, not by an alignment: a layout gives an aligned
    // label the height of its preferred width, which cuts wrapped lines.
    auto *messageRow = new QHBoxLayout;
    messageRow->addStretch(1);
    messageRow->addWidget(m_message, 100);
    messageRow->addStretch(1);
    layout->addLayout(messageRow);

    m_button = new QPushButton(QStringLiteral("Open Screen Recording Settings"), this);
    m_button->setObjectName(QStringLiteral("permissions.openScreenRecording"));
    m_button->setAccessibleDescription(
        QStringLiteral("Asks for Screen Recording access. You allow it in Velmora’s own dialog."));
    connect(m_button, &QPushButton::clicked, this, [this] { requestScreenRecording(m_model); });
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void PermissionExplainer::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        refreshPermissions(m_model);
}

} // namespace velmora
