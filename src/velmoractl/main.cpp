// velmoractl: drives a running Velmora from scripts over the session bus.
// It turns words into bus calls and answers into text; every rule about what
// a command may do is the program's, so numbers and dates the program must
// judge are passed on as typed.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

const QString service = QStringLiteral("org.velmora.Velmora");
const QString path = QStringLiteral("/org/velmora/Velmora");
const QString interface = QStringLiteral("org.velmora.Velmora.Application");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString busConnectionName = QStringLiteral("velmoractl");

const char usage[] =
    "Usage: velmoractl [--json] [--timeout SECONDS] COMMAND\n"
    "\n"
    "Reads and drives a running Velmora.\n"
    "\n"
    "Commands:\n"
    "  get status | paused | selected-date | settings-showing | breakdown-showing\n"
    "      | setup-showing | replay-visible | slot-index | still-index\n"
    "  get slots                      one line per slot: index, time range, kind, name\n"
    "                                 (tab-separated; JSON with --json)\n"
    "  get slot N [FIELD]             the Nth slot of the shown day (from 1)\n"
    "  get focused-slot [FIELD]       the slot selected in Day Replay\n"
    "  set paused true|false          pause or resume capture\n"
    "  set selected-date DATE         show that day\n"
    "  show replay | settings | breakdown\n"
    "  hide settings | breakdown\n"
    "  show date DATE                 show that day\n"
    "  show slot N                    select slot N of the shown day (from 1)\n"
    "  show still N                   show still N of the selected slot (from 1)\n"
    "  capture screenshot [named NAME]\n"
    "                                 save a PNG of the window in Downloads/Velmora\n"
    "                                 and print its path\n"
    "\n"
    "FIELD: name, kind, kindMix, start, end, index, id, stillCount, timeRange\n"
    "DATE: now | today | yesterday | YYYY-MM-DD | an ISO 8601 date-time\n"
    "\n"
    "Options (anywhere on the line; -- ends them):\n"
    "  --json               print slots and values as JSON\n"
    "  --timeout SECONDS    how long to wait for an answer (default 25)\n"
    "  --help               print this help\n"
    "\n"
    "Exit status: 0 done, 1 Velmora failed the command or is not running,\n"
    "2 the command line is wrong. Velmora's errors are printed as\n"
    "  velmoractl: execution error: MESSAGE (NUMBER)\n"
    "with NUMBER 1001 (not possible now), -1715 (missing or unusable number or\n"
    "date), -1728 (no such slot or still) or 8 (screenshot failed).\n";

const QStringList slotFields = {
    QStringLiteral("name"),  QStringLiteral("kind"), QStringLiteral("kindMix"),    QStringLiteral("start"),
    QStringLiteral("end"),   QStringLiteral("index"), QStringLiteral("id"),        QStringLiteral("stillCount"),
    QStringLiteral("timeRange"),
};

struct Options {
    bool json = false;
    int timeoutMs = 25000;
};

void print(const QString &text) { std::fputs(qPrintable(text + QLatin1Char('\n')), stdout); }

int usageError(const QString &why = QString()) {
    if (!why.isEmpty())
        std::fprintf(stderr, "velmoractl: %s\n", qPrintable(why));
    std::fputs(usage, stderr);
    return 2;
}

// The error number a bus error name carries.
std::optional<qint64> errorNumber(const QString &name) {
    if (name == QStringLiteral("org.velmora.Velmora.Error.AppState"))
        return 1001;
    if (name == QStringLiteral("org.velmora.Velmora.Error.MissingParameter"))
        return -1715;
    if (name == QStringLiteral("org.velmora.Velmora.Error.NoSuchObject"))
        return -1728;
    if (name == QStringLiteral("org.velmora.Velmora.Error.ScreenshotFailed"))
        return 8;
    return std::nullopt;
}

class Client {
public:
    Client(QDBusConnection bus, Options options) : m_bus(std::move(bus)), m_options(options) {}

    // The reply, or none after printing why there is none (status 1).
    std::optional<QDBusMessage> call(const QString &iface, const QString &member, const QVariantList &args) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, iface, member);
        message.setArguments(args);
        const QDBusMessage reply = m_bus.call(message, QDBus::Block, m_options.timeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return reply;
        const QString name = reply.errorName();
        if (const std::optional<qint64> number = errorNumber(name)) {
            std::fprintf(stderr, "velmoractl: execution error: %s (%lld)\n", qPrintable(reply.errorMessage()),
                         static_cast<long long>(*number));
        } else if (name == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")
                   || name == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            std::fputs("velmoractl: Velmora is not running.\n", stderr);
        } else if (name == QStringLiteral("org.freedesktop.DBus.Error.NoReply")
                   || name == QStringLiteral("org.freedesktop.DBus.Error.Timeout")) {
            // The bus says "no reply" also when the program quit while the
            // call waited: that is not a program too slow to answer.
            std::fputs(isRunning() ? "velmoractl: Velmora did not answer in time.\n"
                                   : "velmoractl: Velmora is not running.\n",
                       stderr);
        } else {
            std::fprintf(stderr, "velmoractl: %s\n", qPrintable(reply.errorMessage()));
        }
        return std::nullopt;
    }

    std::optional<QVariant> property(const QString &name) {
        const auto reply = call(properties, QStringLiteral("Get"), {interface, name});
        if (!reply)
            return std::nullopt;
        return reply->arguments().value(0).value<QDBusVariant>().variant();
    }

    int method(const QString &member, const QVariantList &args = {}) { return call(interface, member, args) ? 0 : 1; }

    int setProperty(const QString &name, const QVariant &value) {
        return call(properties, QStringLiteral("Set"), {interface, name, QVariant::fromValue(QDBusVariant(value))})
                   ? 0
                   : 1;
    }

    const Options &options() const { return m_options; }

private:
    // Whether the program holds its name on the bus now.
    bool isRunning() const {
        const QDBusReply<bool> owned = m_bus.interface()->isServiceRegistered(service);
        return owned.isValid() && owned.value();
    }

    QDBusConnection m_bus;
    Options m_options;
};

// A slot dictionary (a{sv}) as it came off the bus.
QVariantMap slotMap(const QVariant &value) {
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

QList<QVariantMap> slotMaps(const QVariant &value) {
    QList<QVariantMap> slots;
    if (!value.canConvert<QDBusArgument>())
        return slots;
    const QDBusArgument arg = value.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QVariantMap map;
        arg >> map;
        slots.append(map);
    }
    arg.endArray();
    return slots;
}

QJsonObject slotJson(const QVariantMap &slot) {
    QJsonObject object;
    for (const QString &field : slotFields)
        object.insert(field, QJsonValue::fromVariant(slot.value(field)));
    return object;
}

QString fieldText(const QVariantMap &slot, const QString &field) { return slot.value(field).toString(); }

int printSlot(const QVariantMap &slot, const QString &field, const Options &options) {
    if (!field.isEmpty()) {
        if (options.json)
            print(QString::fromUtf8(
                QJsonDocument(QJsonArray{QJsonValue::fromVariant(slot.value(field))}).toJson(QJsonDocument::Compact))
                      .mid(1)
                      .chopped(1));
        else
            print(fieldText(slot, field));
        return 0;
    }
    if (options.json) {
        print(QString::fromUtf8(QJsonDocument(slotJson(slot)).toJson(QJsonDocument::Compact)));
        return 0;
    }
    for (const QString &name : slotFields)
        print(name + QStringLiteral(": ") + fieldText(slot, name));
    return 0;
}

QString dateText(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::systemTimeZone()).toString(Qt::ISODate);
}

// DATE as the program takes it: the words become seconds here (the user's
// "today" is this machine's); anything else goes as typed, for the program
// to accept or refuse.
QVariant dateArgument(const QString &text) {
    const QDateTime now = QDateTime::currentDateTime();
    if (text == QStringLiteral("now"))
        return qlonglong(now.toSecsSinceEpoch());
    if (text == QStringLiteral("today"))
        return qlonglong(now.date().startOfDay().toSecsSinceEpoch());
    if (text == QStringLiteral("yesterday"))
        return qlonglong(now.date().addDays(-1).startOfDay().toSecsSinceEpoch());
    return text;
}

// DATE as seconds, for the SelectedDate property (which takes only seconds).
std::optional<qint64> dateSeconds(const QString &text) {
    const QVariant date = dateArgument(text);
    if (date.metaType().id() == QMetaType::LongLong)
        return date.toLongLong();
    static const QRegularExpression calendarDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (calendarDate.match(text).hasMatch()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        return day.isValid() ? std::optional<qint64>(day.startOfDay().toSecsSinceEpoch()) : std::nullopt;
    }
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
    return moment.isValid() ? std::optional<qint64>(moment.toSecsSinceEpoch()) : std::nullopt;
}

int getValue(Client &client, const QString &what) {
    static const QMap<QString, QString> names = {
        {QStringLiteral("status"), QStringLiteral("WatcherStatus")},
        {QStringLiteral("paused"), QStringLiteral("Paused")},
        {QStringLiteral("selected-date"), QStringLiteral("SelectedDate")},
        {QStringLiteral("settings-showing"), QStringLiteral("SettingsShowing")},
        {QStringLiteral("breakdown-showing"), QStringLiteral("BreakdownShowing")},
        {QStringLiteral("setup-showing"), QStringLiteral("SetupShowing")},
        {QStringLiteral("replay-visible"), QStringLiteral("ReplayVisible")},
        {QStringLiteral("slot-index"), QStringLiteral("SlotIndex")},
        {QStringLiteral("still-index"), QStringLiteral("StillIndex")},
    };
    const auto it = names.constFind(what);
    if (it == names.cend())
        return usageError(QStringLiteral("unknown value: ") + what);
    const std::optional<QVariant> value = client.property(*it);
    if (!value)
        return 1;
    QString text;
    if (value->metaType().id() == QMetaType::Bool)
        text = value->toBool() ? QStringLiteral("true") : QStringLiteral("false");
    else if (what == QStringLiteral("selected-date"))
        text = client.options().json ? value->toString() : dateText(value->toLongLong());
    else if (value->metaType().id() == QMetaType::QString && client.options().json)
        text = QString::fromUtf8(QJsonDocument(QJsonArray{value->toString()}).toJson(QJsonDocument::Compact))
                   .mid(1)
                   .chopped(1);
    else
        text = value->toString();
    print(text);
    return 0;
}

int getCommand(Client &client, const QStringList &args) {
    if (args.isEmpty())
        return usageError();
    const QString what = args.first();
    if (what == QStringLiteral("slots")) {
        if (args.size() != 1)
            return usageError();
        const std::optional<QVariant> value = client.property(QStringLiteral("Slots"));
        if (!value)
            return 1;
        const QList<QVariantMap> slots = slotMaps(*value);
        if (client.options().json) {
            QJsonArray array;
            for (const QVariantMap &slot : slots)
                array.append(slotJson(slot));
            print(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
            return 0;
        }
        for (const QVariantMap &slot : slots)
            print(QStringList{fieldText(slot, QStringLiteral("index")), fieldText(slot, QStringLiteral("timeRange")),
                              fieldText(slot, QStringLiteral("kind")), fieldText(slot, QStringLiteral("name"))}
                      .join(QLatin1Char('\t')));
        return 0;
    }
    if (what == QStringLiteral("slot") || what == QStringLiteral("focused-slot")) {
        const bool focused = what == QStringLiteral("focused-slot");
        const qsizetype fieldAt = focused ? 1 : 2;
        if (args.size() < fieldAt || args.size() > fieldAt + 1)
            return usageError();
        const QString field = args.value(fieldAt);
        if (!field.isEmpty() && !slotFields.contains(field))
            return usageError(QStringLiteral("unknown slot field: ") + field);
        if (focused) {
            const std::optional<QVariant> value = client.property(QStringLiteral("FocusedSlot"));
            if (!value)
                return 1;
            const QVariantMap slot = slotMap(*value);
            if (slot.isEmpty()) {
                // No slot is selected (or Day Replay is closed).
                if (client.options().json)
                    print(QStringLiteral("null"));
                return 0;
            }
            return printSlot(slot, field, client.options());
        }
        bool ok = false;
        const qlonglong number = args.at(1).toLongLong(&ok);
        if (!ok)
            return usageError(QStringLiteral("not a slot number: ") + args.at(1));
        const std::optional<QVariant> value = client.property(QStringLiteral("Slots"));
        if (!value)
            return 1;
        const QList<QVariantMap> slots = slotMaps(*value);
        if (number < 1 || number > slots.size()) {
            std::fprintf(stderr, "velmoractl: execution error: There is no slot %lld. This day has %lld. (-1728)\n",
                         number, static_cast<long long>(slots.size()));
            return 1;
        }
        return printSlot(slots.at(number - 1), field, client.options());
    }
    if (args.size() != 1)
        return usageError();
    return getValue(client, what);
}

int run(const QStringList &arguments) {
    Options options;
    // Options may stand anywhere on the line ("get slots --json"); after "--"
    // every word is the command's, so a name may begin with "--".
    QStringList args;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        if (word == QStringLiteral("--")) {
            args += arguments.mid(i + 1);
            break;
        }
        if (!word.startsWith(QStringLiteral("--"))) {
            args.append(word);
            continue;
        }
        if (word == QStringLiteral("--help")) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (word == QStringLiteral("--json")) {
            options.json = true;
        } else if (word == QStringLiteral("--timeout")) {
            bool ok = false;
            const double seconds = i + 1 < arguments.size() ? arguments.at(++i).toDouble(&ok) : 0;
            if (!ok || !(seconds > 0) || seconds > 24 * 3600)
                return usageError(QStringLiteral("--timeout needs a number of seconds"));
            options.timeoutMs = int(seconds * 1000);
        } else {
            return usageError(QStringLiteral("unknown option: ") + word);
        }
    }
    if (args.isEmpty())
        return usageError();

    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, busConnectionName);
    if (!bus.isConnected()) {
        std::fputs("velmoractl: Velmora is not running.\n", stderr);
        return 1;
    }
    Client client(bus, options);
    const QString verb = args.takeFirst();
    const QString noun = args.value(0);

    if (verb == QStringLiteral("get"))
        return getCommand(client, args);
    if (verb == QStringLiteral("set")) {
        if (args.size() != 2)
            return usageError();
        if (noun == QStringLiteral("paused")) {
            if (args.at(1) != QStringLiteral("true") && args.at(1) != QStringLiteral("false"))
                return usageError(QStringLiteral("set paused takes true or false"));
            return client.setProperty(QStringLiteral("Paused"), args.at(1) == QStringLiteral("true"));
        }
        if (noun == QStringLiteral("selected-date")) {
            const std::optional<qint64> seconds = dateSeconds(args.at(1));
            if (!seconds)
                return usageError(QStringLiteral("not a date: ") + args.at(1));
            return client.setProperty(QStringLiteral("SelectedDate"), qlonglong(*seconds));
        }
        return usageError();
    }
    if (verb == QStringLiteral("show") || verb == QStringLiteral("hide")) {
        const bool show = verb == QStringLiteral("show");
        if (args.size() == 1) {
            if (show && noun == QStringLiteral("replay"))
                return client.method(QStringLiteral("ShowReplay"));
            if (noun == QStringLiteral("settings"))
                return client.method(show ? QStringLiteral("ShowSettings") : QStringLiteral("HideSettings"));
            if (noun == QStringLiteral("breakdown"))
                return client.method(show ? QStringLiteral("ShowBreakdown") : QStringLiteral("HideBreakdown"));
        }
        if (show && args.size() == 2) {
            if (noun == QStringLiteral("date"))
                return client.method(QStringLiteral("ShowDate"), {QVariant::fromValue(QDBusVariant(dateArgument(args.at(1))))});
            if (noun == QStringLiteral("slot"))
                return client.method(QStringLiteral("ShowSlot"), {QVariant::fromValue(QDBusVariant(args.at(1)))});
            if (noun == QStringLiteral("still"))
                return client.method(QStringLiteral("ShowStill"), {QVariant::fromValue(QDBusVariant(args.at(1)))});
        }
        return usageError();
    }
    if (verb == QStringLiteral("capture") && noun == QStringLiteral("screenshot")) {
        QVariantMap captureOptions;
        if (args.size() == 3 && args.at(1) == QStringLiteral("named"))
            captureOptions.insert(QStringLiteral("named"), args.at(2));
        else if (args.size() != 1)
            return usageError();
        const auto reply = client.call(interface, QStringLiteral("CaptureScreenshot"), {captureOptions});
        if (!reply)
            return 1;
        print(reply->arguments().value(0).toString());
        return 0;
    }
    return usageError(QStringLiteral("unknown command: ") + verb);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const int status = run(arguments);
    // Leave without tearing Qt down: the bus thread may still be handling a
    // late message from the bus, and would meet a half-destroyed Qt and
    // print warnings into the script's output.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
