#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace velmora {

enum class ConsentSubject { screenRecording, accessibility };

// Velmora's own question before it records anything: what is recorded, that
// it stays on this computer, "Allow" and "Don't Allow". Only a click on
// "Allow" answers yes; closing the window any other way is a no.
class ConsentDialog : public QDialog {
    Q_OBJECT
public:
    // `sessionReadable`: whether the display can be read at all; when it
    // cannot (Wayland, XWayland), the dialog says that an X11 session is
    // needed.
    ConsentDialog(ConsentSubject subject, bool sessionReadable, QWidget *parent = nullptr);

    ConsentSubject subject() const { return m_subject; }
    QPushButton *allowButton() const { return m_allow; }
    QPushButton *dontAllowButton() const { return m_dontAllow; }

Q_SIGNALS:
    // Once, when the dialog closes.
    void answered(bool allowed);

private:
    ConsentSubject m_subject;
    QPushButton *m_allow = nullptr;
    QPushButton *m_dontAllow = nullptr;
    bool m_answered = false;
};

// Shows a consent dialog (deleted when it closes) and hands the answer to
// `answered`. Main thread only.
ConsentDialog *showConsentDialog(ConsentSubject subject, bool sessionReadable,
                                 std::function<void(bool allowed)> answered);

} // namespace velmora
