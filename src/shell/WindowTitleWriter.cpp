#include "shell/WindowTitleWriter.h"

#include <QEvent>

namespace velmora {

WindowTitleWriter::WindowTitleWriter(const QString &title, QWidget *parent) : QWidget(parent), m_title(title) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(0, 0);
    writeTitle();
}

void WindowTitleWriter::setTitle(const QString &title) {
    m_title = title;
    writeTitle();
}

bool WindowTitleWriter::event(QEvent *event) {
    const bool handled = QWidget::event(event);
    // A parent change of an ancestor sends no event here, but the window is
    // shown before anyone reads its title, so Show covers that case.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        writeTitle();
    return handled;
}

void WindowTitleWriter::writeTitle() {
    // Only a real window: a writer not yet placed in one is its own top level.
    QWidget *host = window();
    if (host != this)
        host->setWindowTitle(m_title);
}

} // namespace velmora
