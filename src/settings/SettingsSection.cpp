#include "settings/SettingsSection.h"

#include "settings/ReadableText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

SettingsSection::SettingsSection(const QString &header, QWidget *parent) : QGroupBox(header, parent) {
    m_rows = new QVBoxLayout(this);
    m_rows->setSpacing(8);
}

QWidget *labelledRow(const QString &label, QWidget *content, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLabel(label, row);
    text->setBuddy(content);
    layout->addWidget(text);
    layout->addStretch(1);
    layout->addWidget(content);
    return row;
}

QLabel *subtitleLabel(const QString &subtitle, QWidget *parent) {
    auto *sub = new QLabel(subtitle, parent);
    sub->setObjectName(QStringLiteral("subtitle"));
    sub->setWordWrap(true);
    makeSecondaryText(sub);
    QFont small = sub->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    sub->setFont(small);
    return sub;
}

QWidget *titleAndSubtitle(const QString &title, const QString &subtitle, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *titleLabel = new QLabel(title, box);
    titleLabel->setObjectName(QStringLiteral("title"));
    layout->addWidget(titleLabel);
    layout->addWidget(subtitleLabel(subtitle, box));
    return box;
}

} // namespace velmora
