#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>

namespace velmora {

class X11Display;

// Whether the accessibility bus that libatspi would connect to really
// answers. libatspi ends the whole process when it cannot connect (a
// crashed bus launcher leaves its address behind, a cleaned runtime folder
// takes its socket), so it is started only once a connection to that very
// address has opened here. Nothing waits on the main thread: the address
// comes from the environment, the X root window or an asynchronous bus
// call, and GIO opens the connection on a thread of its own, given up after
// a few seconds.
class AtSpiBusProbe final : public QObject {
    Q_OBJECT
public:
    explicit AtSpiBusProbe(const X11Display &display, QObject *parent = nullptr);
    ~AtSpiBusProbe() override;

    // The last probe found the bus answering.
    bool isReachable() const { return m_state == State::reachable; }
    // Starts a probe, unless one is under way or the last one began a
    // moment ago.
    void probe();
    // libatspi could not connect after all: the bus counts as unreachable
    // until a probe finds it again.
    void markUnreachable(const QString &why);
    // The bus libatspi was connected to has gone (its launcher ended or was
    // restarted): unreachable until a probe finds one answering, which then
    // counts as coming again. Says so once.
    void markGone();

Q_SIGNALS:
    // A probe found the bus answering where it did not before.
    void becameReachable();

private:
    enum class State { unknown, reachable, unreachable };
    struct Connecting;

    void lookUpAddress();
    void connectTo(const QByteArray &address);
    void finish(bool reachable, const QByteArray &address, const QString &why);

    const X11Display &m_display;
    State m_state = State::unknown;
    // Where the bus last answered.
    QByteArray m_address;
    bool m_probing = false;
    QElapsedTimer m_lastStart;
    std::shared_ptr<Connecting> m_connecting;
};

} // namespace velmora
