// Floods a bus object with calls, as a hostile or broken script would:
//   bus_flood_client SERVICE PATH INTERFACE COUNT ARGUMENT...
// sends COUNT asynchronous calls that go round the ARGUMENTs in turn:
// "text:N" is ShowDate with a text of N digits, "date:S" ShowDate with the
// date S (seconds since 1970, an int64), "METHOD:N" that method with the
// number N (an int64) and "METHOD:" that method with no argument. It keeps many of them outstanding at once,
// then waits for every answer and prints one
// line per kind of answer ("<error name or reply> <count>") and "unanswered
// <count>" for calls that got none. Right after the last call is sent it asks
// for a property on a connection of its own, and prints "answered-after-ms
// <ms>": how long that answer took. Exits 0 once all are in.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QMap>
#include <cstdio>
#include <deque>
#include <utility>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc < 6) {
        std::fprintf(stderr, "usage: bus_flood_client SERVICE PATH INTERFACE COUNT ARGUMENT...\n"
                             "  ARGUMENT: text:BYTES | date:SECONDS | METHOD:NUMBER | METHOD:\n");
        return 2;
    }
    const QString service = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const QString interface = QString::fromLocal8Bit(argv[3]);
    const int count = QByteArray(argv[4]).toInt();
    // Each call: its method and its argument (none when invalid).
    QList<std::pair<QString, QVariant>> calls;
    for (int i = 5; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        const qsizetype colon = argument.indexOf(':');
        const QString kind = QString::fromLocal8Bit(argument.left(colon));
        const QByteArray value = argument.mid(colon + 1);
        if (colon < 1) {
            std::fprintf(stderr, "bus_flood_client: not an argument: %s\n", argv[i]);
            return 2;
        }
        if (kind == QLatin1String("text"))
            calls.append({QStringLiteral("ShowDate"), QString(value.toInt(), QLatin1Char('7'))});
        else if (kind == QLatin1String("date"))
            calls.append({QStringLiteral("ShowDate"), qlonglong(value.toLongLong())});
        else
            calls.append({kind, value.isEmpty() ? QVariant() : QVariant(qlonglong(value.toLongLong()))});
    }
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
        const auto &[method, argument] = calls.at(i % calls.size());
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
        if (argument.isValid())
            call << QVariant::fromValue(QDBusVariant(argument));
        pending.push_back(bus.asyncCall(call, 300000));
        if (pending.size() >= inFlight) {
            collect(pending.front());
            pending.pop_front();
        }
    }
    QElapsedTimer sinceLast;
    sinceLast.start();
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("after"));
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << interface << QStringLiteral("SelectedDate");
    QDBusPendingCall after = other.asyncCall(get, 300000);
    after.waitForFinished();
    const qint64 afterMs = sinceLast.elapsed();
    while (!pending.empty()) {
        collect(pending.front());
        pending.pop_front();
    }
    for (auto it = answers.cbegin(); it != answers.cend(); ++it)
        std::printf("%s %d\n", qPrintable(it.key()), it.value());
    std::printf("answered-after-ms %lld%s\n", afterMs, after.isError() ? " (an error)" : "");
    return 0;
}
