#include "platform/linux/AtSpiBusProbe.h"

#include "platform/linux/GLibHandles.h"
#include "platform/linux/X11Connection.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QTimer>

namespace velmora {

namespace {

// A bus that has not answered by then is taken for gone.
constexpr int answerTimeoutMs = 3000;
// Probes begin no more often than this (each app switch asks for one).
constexpr qint64 probeIntervalMs = 5000;

// The accessibility bus's address on the root window of `display`, as the
// bus launcher leaves it there; empty when there is none.
QByteArray rootWindowAddress(const std::shared_ptr<X11Connection> &x) {
    if (!x)
        return {};
    const auto reply =
        x->takeProperty(x->requestProperty(x->root(), X11Atom::atSpiBus, XCB_ATOM_STRING, 8192));
    QByteArray address = X11Connection::bytes(reply.get()).value_or(QByteArray());
    // A C string to whoever reads it.
    if (const qsizetype end = address.indexOf('\0'); end >= 0)
        address.truncate(end);
    return address;
}

} // namespace

// One connection attempt: GIO calls back on the main context, possibly
// after the probe is gone.
struct AtSpiBusProbe::Connecting {
    QPointer<AtSpiBusProbe> probe;
    QByteArray address;
    GCancellable *cancellable = g_cancellable_new();
    ~Connecting() { g_object_unref(cancellable); }
};

AtSpiBusProbe::AtSpiBusProbe(const X11Display &display, QObject *parent) : QObject(parent), m_display(display) {}

AtSpiBusProbe::~AtSpiBusProbe() {
    if (m_connecting)
        g_cancellable_cancel(m_connecting->cancellable);
}

void AtSpiBusProbe::probe() {
    if (m_probing || (m_lastStart.isValid() && !m_lastStart.hasExpired(probeIntervalMs)))
        return;
    m_probing = true;
    m_lastStart.start();
    lookUpAddress();
}

void AtSpiBusProbe::lookUpAddress() {
    // Where libatspi looks, in its order: the environment, the X root
    // window (on X11 only), then the bus launcher on the session bus.
    const QByteArray fromEnvironment = qgetenv("AT_SPI_BUS_ADDRESS");
    if (!fromEnvironment.isEmpty()) {
        connectTo(fromEnvironment);
        return;
    }
    if (qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
        const QByteArray atSpiDisplay = qgetenv("AT_SPI_DISPLAY");
        const QByteArray fromRoot = rootWindowAddress(atSpiDisplay.isEmpty() ? m_display.connection()
                                                                             : X11Connection::open(atSpiDisplay));
        if (!fromRoot.isEmpty()) {
            connectTo(fromRoot);
            return;
        }
    }
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        finish(false, {}, QStringLiteral("there is no session bus to ask for it"));
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                             QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    auto *watcher = new QDBusPendingCallWatcher(session.asyncCall(call, answerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QString> reply = *watcher;
        if (reply.isError())
            finish(false, {}, reply.error().message());
        else if (reply.value().isEmpty())
            finish(false, {}, QStringLiteral("the bus launcher names none"));
        else
            connectTo(reply.value().toUtf8());
    });
}

void AtSpiBusProbe::connectTo(const QByteArray &address) {
    auto connecting = std::make_shared<Connecting>();
    connecting->probe = this;
    connecting->address = address;
    m_connecting = connecting;
    // As libatspi does: a connection to a message bus, authenticated and
    // registered with it.
    g_dbus_connection_new_for_address(
        address.constData(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, connecting->cancellable,
        [](GObject *, GAsyncResult *result, gpointer data) {
            const std::unique_ptr<std::shared_ptr<Connecting>> held(static_cast<std::shared_ptr<Connecting> *>(data));
            const std::shared_ptr<Connecting> attempt = *held;
            GError *error = nullptr;
            GDBusConnection *connection = g_dbus_connection_new_for_address_finish(result, &error);
            const QString why = error ? QString::fromUtf8(error->message) : QString();
            if (error)
                g_error_free(error);
            if (connection) {
                g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
                g_object_unref(connection);
            }
            AtSpiBusProbe *probe = attempt->probe;
            if (probe && probe->m_connecting == attempt)
                probe->finish(connection != nullptr, attempt->address, why);
        },
        new std::shared_ptr<Connecting>(connecting));
    // A bus that takes its connections but never answers holds nothing up.
    QTimer::singleShot(answerTimeoutMs, this, [connecting] { g_cancellable_cancel(connecting->cancellable); });
    if (!qtRunsGlibMainContext()) {
        // GIO answers on GLib's main context, which only Qt's GLib
        // dispatcher runs by itself.
        auto *pump = new QTimer(this);
        connect(pump, &QTimer::timeout, this, [this, pump, connecting] {
            for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
            }
            if (m_connecting != connecting)
                pump->deleteLater();
        });
        pump->start(20);
    }
}

void AtSpiBusProbe::finish(bool reachable, const QByteArray &address, const QString &why) {
    m_probing = false;
    m_connecting.reset();
    const State before = m_state;
    m_state = reachable ? State::reachable : State::unreachable;
    if (reachable)
        m_address = address;
    const QByteArray where = address.isEmpty() ? QByteArray() : " at " + address;
    if (!reachable && before != State::unreachable)
        qWarning("The accessibility bus%s cannot be reached (%s); the accessibility tape waits for it",
                 where.constData(), qUtf8Printable(why));
    if (reachable && before == State::unreachable)
        qInfo("The accessibility bus%s answers again; the accessibility tape takes it up", where.constData());
    if (reachable && before != State::reachable)
        Q_EMIT becameReachable();
}

void AtSpiBusProbe::markUnreachable(const QString &why) {
    if (m_state != State::unreachable)
        qWarning("The accessibility bus cannot be reached (%s); the accessibility tape waits for it",
                 qUtf8Printable(why));
    m_state = State::unreachable;
}

void AtSpiBusProbe::markGone() {
    if (m_state == State::unreachable)
        return;
    const QByteArray where = m_address.isEmpty() ? QByteArray() : " at " + m_address;
    qWarning("The accessibility bus%s went away; the accessibility tape waits for a new one", where.constData());
    m_state = State::unreachable;
}

} // namespace velmora
