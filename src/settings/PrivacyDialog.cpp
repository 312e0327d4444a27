#include "settings/PrivacyDialog.h"

#include "model/AppModel.h"
#include "platform/Permissions.h"
#include "platform/Platform.h"
#include "settings/PermissionRequests.h"
#include "settings/PrivacyTexts.h"
#include "platform/HeightForWidthWindow.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

QLabel *wrapped(const QString &text, const QString &objectName, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setAccessibleName(text);
    return label;
}

struct Row {
    QLabel *state;
    QPushButton *button;
};

// One grant: its name, what it records, its state and its button.
Row addRow(QGridLayout *grid, int row, const QString &id, const QString &title, const QString &detail,
           QWidget *parent) {
    auto *name = new QLabel(title, parent);
    name->setObjectName(QStringLiteral("privacy.") + id + QStringLiteral(".title"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto *state = wrapped(QString(), QStringLiteral("privacy.") + id + QStringLiteral(".state"), parent);
    auto *button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("privacy.") + id + QStringLiteral(".toggle"));
    button->setAutoDefault(false);
    grid->addWidget(name, row, 0);
    grid->addWidget(button, row, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(wrapped(detail, QStringLiteral("privacy.") + id + QStringLiteral(".detail"), parent), row + 1,
                    0);
    grid->addWidget(state, row + 2, 0, 1, 2);
    return {state, button};
}

void setButton(QPushButton *button, const QString &text, const QString &title, const QString &help) {
    button->setText(text);
    button->setAccessibleName(text + QLatin1Char(' ') + title);
    button->setToolTip(help);
}

void setState(QLabel *label, const QString &text) {
    label->setText(text);
    label->setAccessibleName(text);
}

QPointer<PrivacyDialog> &shownDialog() {
    static QPointer<PrivacyDialog> dialog;
    return dialog;
}

} // namespace

PrivacyDialog::PrivacyDialog(AppModel &model, QWidget *parent) : QDialog(parent), m_model(&model) {
    setObjectName(QStringLiteral("privacy"));
    setWindowTitle(QStringLiteral("Velmora Privacy"));
    setAccessibleName(windowTitle());
    setMinimumWidth(480);
    keepHeightForWidth(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);
    layout->addWidget(wrapped(QStringLiteral("What Velmora may record. ") + PrivacyTexts::staysHere,
                              QStringLiteral("privacy.intro"), this));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(0, 1);
    const Row screen = addRow(grid, 0, QStringLiteral("screenRecording"), QStringLiteral("Screen Recording"),
                              PrivacyTexts::screenRecordingRecords, this);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 3, 0, 1, 2);
    grid->setRowMinimumHeight(3, 18);
    const Row tape = addRow(grid, 4, QStringLiteral("accessibility"), QStringLiteral("Accessibility"),
                            PrivacyTexts::accessibilityRecords, this);
    layout->addLayout(grid);
    m_screenState = screen.state;
    m_screenButton = screen.button;
    m_accessibilityState = tape.state;
    m_accessibilityButton = tape.button;

    // Every click above applies at once, so the dialog only needs a way out:
    // "Done" in the accepting place of the desktop's button order. Not the
    // standard Close button, whose icon (an ✕ on many desktops) would read as
    // cancelling what was just set.
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *done = buttons->addButton(QStringLiteral("Done"), QDialogButtonBox::AcceptRole);
    done->setObjectName(QStringLiteral("privacy.done"));
    done->setAccessibleName(done->text());
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    // Each click is the user's own answer; the model applies it at once.
    connect(m_screenButton, &QPushButton::clicked, this, [this] {
        if (!m_model)
            return;
        if (m_model->platform().screenCapture->userAllowed())
            revokeScreenRecording(*m_model);
        else
            allowScreenRecording(*m_model);
        refresh();
    });
    connect(m_accessibilityButton, &QPushButton::clicked, this, [this] {
        if (!m_model)
            return;
        if (m_model->platform().accessibility->isTrusted())
            revokeAccessibility(*m_model);
        else
            allowAccessibility(*m_model);
        refresh();
    });
    connect(&model, &AppModel::statusChanged, this, &PrivacyDialog::refresh);
    connect(&model, &AppModel::accessibilityTrustedChanged, this, &PrivacyDialog::refresh);
    refresh();
}

void PrivacyDialog::refresh() {
    if (!m_model)
        return;
    const Platform &platform = m_model->platform();
    const ScreenCapturePermission &screen = *platform.screenCapture;
    if (!screen.userAllowed())
        setState(m_screenState, QStringLiteral("Not allowed. Nothing is captured."));
    else if (!screen.displayReadable())
        setState(m_screenState, QStringLiteral("Allowed. ") + PrivacyTexts::needsX11Session);
    else
        setState(m_screenState, QStringLiteral("Allowed."));
    if (screen.userAllowed())
        setButton(m_screenButton, QStringLiteral("Revoke"), QStringLiteral("Screen Recording"),
                  QStringLiteral("Stops capture at once."));
    else
        setButton(m_screenButton, QStringLiteral("Allow"), QStringLiteral("Screen Recording"),
                  QStringLiteral("Velmora starts taking stills."));

    const AccessibilityTrust &trust = *platform.accessibility;
    const bool allowed = trust.userAllowed();
    const bool trusted = allowed && trust.busEnabled();
    if (!allowed)
        setState(m_accessibilityState, QStringLiteral("Not allowed. Nothing is taped."));
    else if (!trusted)
        setState(m_accessibilityState, PrivacyTexts::accessibilityBusOff);
    else
        setState(m_accessibilityState, QStringLiteral("Allowed."));
    if (trusted)
        setButton(m_accessibilityButton, QStringLiteral("Revoke"), QStringLiteral("Accessibility"),
                  QStringLiteral("Stops the tape at once."));
    else
        setButton(m_accessibilityButton, allowed ? QStringLiteral("Turn On") : QStringLiteral("Allow"),
                  QStringLiteral("Accessibility"),
                  QStringLiteral("Velmora starts its tape and turns the desktop's accessibility support on."));
}

PrivacyDialog *showPrivacyDialog(AppModel &model) {
    QPointer<PrivacyDialog> &dialog = shownDialog();
    if (dialog && dialog->model() != &model)
        delete dialog.data();
    if (!dialog) {
        dialog = new PrivacyDialog(model);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    dialog->refresh();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

} // namespace velmora
