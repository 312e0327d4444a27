#include "platform/linux/X11ActivationWatcher.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace velmora {

X11ActivationWatcher::X11ActivationWatcher(const Workspace &workspace, QObject *parent)
    : QObject(parent), m_workspace(workspace) {
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(c);
        return;
    }
    const xcb_window_t root = screens.data->root;
    static const char atomName[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(atomName), atomName), nullptr);
    if (!atom) {
        xcb_disconnect(c);
        return;
    }
    m_activeWindowAtom = atom->atom;
    std::free(atom);
    // Other clients may watch the root's properties too: the mask is ours alone.
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    m_connection = c;
    if (const auto front = m_workspace.frontmostApplication())
        m_lastPid = front->pid;
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11ActivationWatcher::readEvents);
}

X11ActivationWatcher::~X11ActivationWatcher() {
    delete m_notifier;
    if (m_connection)
        xcb_disconnect(m_connection);
}

void X11ActivationWatcher::readEvents() {
    bool changed = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<xcb_property_notify_event_t *>(event)->atom == m_activeWindowAtom)
            changed = true;
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection)) {
        // The server went away; a later session gets a new platform.
        delete m_notifier;
        m_notifier = nullptr;
        return;
    }
    if (!changed)
        return;
    const std::optional<FrontApplication> front = m_workspace.frontmostApplication();
    if (!front || front->pid == m_lastPid)
        return;
    m_lastPid = front->pid;
    Q_EMIT activated(*front);
}

} // namespace velmora
