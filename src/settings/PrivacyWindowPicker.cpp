#include "settings/PrivacyWindowPicker.h"

#include "core/AppIconCache.h"
#include "platform/AccessibleElement.h"
#include "settings/ElidedLabel.h"
#include "settings/PrivacyExclusionRows.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace velmora {
namespace {

constexpr int kIconSide = 22;

// The row's look; clicks pass through to the list, so a click anywhere on the
// row, its empty part included, picks the window.
QWidget *rowWidget(const OnScreenWindow &window, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setSpacing(10);
    auto *icon = new QLabel(row);
    icon->setFixedSize(kIconSide, kIconSide);
    const std::optional<QIcon> appIcon = appIconCache().appIcon(window.bundleID);
    icon->setProperty("fallback", !appIcon.has_value());
    const QIcon shown = appIcon ? *appIcon
                                : QIcon::fromTheme(QStringLiteral("window"),
                                                   row->style()->standardIcon(QStyle::SP_TitleBarNormalButton));
    icon->setPixmap(shown.pixmap(QSize(kIconSide, kIconSide), row->devicePixelRatioF()));
    layout->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(new QLabel(window.appName, row));
    auto *scope = new ElidedLabel(windowPickerScopeLabel(window), Qt::ElideRight, row);
    makeSecondaryCaption(scope);
    texts->addWidget(scope);
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

PrivacyWindowPicker::PrivacyWindowPicker(const Platform &platform,
                                         std::function<void(const OnScreenWindow &)> onPick,
                                         std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent), m_platform(platform), m_onPick(std::move(onPick)), m_onCancel(std::move(onCancel)) {
    setObjectName(QStringLiteral("settings.windowPicker"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("On-screen windows"), this);
    markSingleAccessibleElement(title, QAccessible::Heading);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    title->setAccessibleName(title->text());
    header->addWidget(title);
    header->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("settings.windowPicker.cancel"));
    header->addWidget(m_cancel);
    layout->addLayout(header);

    auto *hint = new QLabel(
        QStringLiteral("Choose a window to cut out of stills. Untitled windows exclude the whole app."), this);
    hint->setWordWrap(true);
    makeSecondaryCaption(hint);
    hint->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(hint);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("settings.windowPicker.list"));
    m_list->setAccessibleName(QStringLiteral("On-screen windows"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    layout->addWidget(m_list, 1);

    const auto cancel = [this] {
        if (m_onCancel)
            m_onCancel();
    };
    connect(m_cancel, &QPushButton::clicked, this, cancel);
    // Escape is Cancel's key. A shortcut of the picker's own runs before a
    // popup around it sees the key (which would close it) and before the list
    // takes it as the start of a type-ahead search; and, unlike a button's
    // shortcut, it acts at once rather than after the button's press animation.
    auto *escape = new QShortcut(QKeySequence::Cancel, this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, cancel);
    // A click picks; so do Return and a double click. Styles that activate
    // on a single click send both signals: the first one wins.
    connect(m_list, &QListWidget::itemClicked, this, &PrivacyWindowPicker::pick);
    connect(m_list, &QListWidget::itemActivated, this, &PrivacyWindowPicker::pick);
}

void PrivacyWindowPicker::pick(QListWidgetItem *item) {
    const int row = m_list->row(item);
    if (m_picked || row < 0 || row >= m_windows.size())
        return;
    m_picked = true;
    if (m_onPick)
        m_onPick(m_windows.at(row));
}

void PrivacyWindowPicker::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    loadWindows();
}

void PrivacyWindowPicker::loadWindows() {
    m_picked = false;
    m_windows = listOnScreenWindows(m_platform);
    m_list->clear();
    for (const OnScreenWindow &window : m_windows) {
        auto *item = new QListWidgetItem(m_list);
        item->setData(Qt::AccessibleTextRole, windowPickerRowAccessibilityLabel(window));
        item->setData(Qt::AccessibleDescriptionRole, QStringLiteral("Excludes it from stills."));
        QWidget *row = rowWidget(window, m_list);
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
    }
}

} // namespace velmora
