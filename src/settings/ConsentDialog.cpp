#include "settings/ConsentDialog.h"

#include "settings/PrivacyTexts.h"
#include "settings/ReadableText.h"
#include "platform/HeightForWidthWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

QLabel *paragraph(const QString &text, const QString &objectName, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setAccessibleName(text);
    return label;
}

} // namespace

ConsentDialog::ConsentDialog(ConsentSubject subject, bool sessionReadable, QWidget *parent)
    : QDialog(parent), m_subject(subject) {
    const bool screen = subject == ConsentSubject::screenRecording;
    setObjectName(screen ? QStringLiteral("consent.screenRecording") : QStringLiteral("consent.accessibility"));
    setWindowTitle(screen ? QStringLiteral("Allow Screen Recording?") : QStringLiteral("Allow Accessibility?"));
    setAccessibleName(windowTitle());
    setMinimumWidth(440);
    keepHeightForWidth(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);

    QLabel *heading = paragraph(screen ? QStringLiteral("Allow Velmora to record your screen?")
                                       : QStringLiteral("Allow Velmora to keep an accessibility tape?"),
                                QStringLiteral("consent.heading"), this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.25);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    layout->addWidget(paragraph(screen ? PrivacyTexts::screenRecordingRecords : PrivacyTexts::accessibilityRecords,
                                QStringLiteral("consent.whatIsRecorded"), this));
    layout->addWidget(paragraph(PrivacyTexts::staysHere, QStringLiteral("consent.staysHere"), this));
    if (screen && !sessionReadable) {
        QLabel *note = paragraph(PrivacyTexts::needsX11Session, QStringLiteral("consent.needsX11"), this);
        makeAccentText(note, QColor(0xb3, 0x5c, 0x00));
        layout->addWidget(note);
    }
    if (!screen)
        layout->addWidget(paragraph(PrivacyTexts::accessibilityTurnsOn, QStringLiteral("consent.turnsOn"), this));
    QLabel *later = paragraph(screen ? PrivacyTexts::screenRecordingChangeLater : PrivacyTexts::accessibilityChangeLater,
                              QStringLiteral("consent.changeLater"), this);
    makeSecondaryText(later);
    layout->addWidget(later);

    auto *buttons = new QDialogButtonBox(this);
    m_dontAllow = buttons->addButton(QStringLiteral("Don't Allow"), QDialogButtonBox::RejectRole);
    m_dontAllow->setObjectName(QStringLiteral("consent.dontAllow"));
    m_dontAllow->setAccessibleName(m_dontAllow->text());
    m_dontAllow->setToolTip(QStringLiteral("Nothing is recorded."));
    m_allow = buttons->addButton(QStringLiteral("Allow"), QDialogButtonBox::AcceptRole);
    m_allow->setObjectName(QStringLiteral("consent.allow"));
    m_allow->setAccessibleName(m_allow->text());
    m_allow->setToolTip(screen ? QStringLiteral("Velmora starts taking stills.")
                               : QStringLiteral("Velmora starts its accessibility tape."));
    // Recording is never the default: Return must not agree for the user.
    m_allow->setAutoDefault(false);
    m_dontAllow->setDefault(true);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(this, &QDialog::finished, this, [this](int result) {
        if (m_answered)
            return;
        m_answered = true;
        Q_EMIT answered(result == QDialog::Accepted);
    });
}

ConsentDialog *showConsentDialog(ConsentSubject subject, bool sessionReadable,
                                 std::function<void(bool allowed)> answered) {
    auto *dialog = new ConsentDialog(subject, sessionReadable);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &ConsentDialog::answered, dialog,
                     [answered = std::move(answered)](bool allowed) {
                         if (answered)
                             answered(allowed);
                     });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

} // namespace velmora
