// Floods a bus object with calls, as a hostile or broken client would:
//   bus_flood_client SERVICE PATH INTERFACE COUNT TEXT_BYTES
// sends COUNT asynchronous ShowDate calls, each with a text of TEXT_BYTES,
// keeping many of them outstanding at once, then waits for every answer and
// prints one line per kind of answer ("<error name or reply> <count>") and
// "unanswered <count>" for calls that got none. Exits 0 once all are in.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMap>
#include <cstdio>
#include <deque>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: bus_flood_client SERVICE PATH INTERFACE COUNT TEXT_BYTES\n");
        return 2;
    }
    const QString service = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const QString interface = QString::fromLocal8Bit(argv[3]);
    const int count = QByteArray(argv[4]).toInt();
    const QString text(QByteArray(argv[5]).toInt(), QLatin1Char('7'));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return 1;

    // At most this many calls in flight, so the flood is steady without the
    // client itself holding every call in memory.
    constexpr size_t inFlight = 512;
    std::deque<QDBusPendingCall> pending;
    QMap<QString, int> answers;
    auto collect = [&answers](QDBusPendingCall call) {
        call.waitForFinished();
        const QDBusMessage reply = call.reply();
        if (reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
            ++answers[QStringLiteral("unanswered")];
        else
            ++answers[reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() : QStringLiteral("reply")];
    };
    for (int i = 0; i < count; ++i) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("ShowDate"));
        call << QVariant::fromValue(QDBusVariant(text));
        pending.push_back(bus.asyncCall(call, 60000));
        if (pending.size() >= inFlight) {
            collect(pending.front());
            pending.pop_front();
        }
    }
    while (!pending.empty()) {
        collect(pending.front());
        pending.pop_front();
    }
    for (auto it = answers.cbegin(); it != answers.cend(); ++it)
        std::printf("%s %d\n", qPrintable(it.key()), it.value());
    return 0;
}
