#include "shell/BusArgumentSize.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>

namespace velmora {

namespace {

// What is left of the limits while one call is read.
class Budget {
public:
    explicit Budget(const BusArgumentLimits &limits)
        : m_limits(limits), m_text(limits.allText), m_items(limits.items) {}

    bool value(const QVariant &value) {
        if (--m_items < 0)
            return false;
        const int type = value.metaType().id();
        if (type == QMetaType::QString)
            return text(value.toString().size());
        if (type == QMetaType::QByteArray)
            return text(value.toByteArray().size());
        if (type == qMetaTypeId<QDBusObjectPath>())
            return text(value.value<QDBusObjectPath>().path().size());
        if (type == qMetaTypeId<QDBusSignature>())
            return text(value.value<QDBusSignature>().signature().size());
        if (type == qMetaTypeId<QDBusVariant>())
            return this->value(value.value<QDBusVariant>().variant());
        if (type == qMetaTypeId<QDBusArgument>())
            return argument(value.value<QDBusArgument>());
        if (type == QMetaType::QStringList) {
            for (const QString &s : value.toStringList())
                if (!this->value(s))
                    return false;
            return true;
        }
        return true; // numbers, booleans, file descriptors
    }

private:
    bool text(qsizetype length) {
        m_text -= length;
        return length <= m_limits.longestText && m_text >= 0;
    }

    // Reads a container as the bus sent it. Reading a copy leaves the
    // call's own argument unread for whoever answers it.
    bool argument(const QDBusArgument &arg) {
        const QDBusArgument::ElementType type = arg.currentType();
        // A container counts as a value of its own.
        if (type != QDBusArgument::BasicType && type != QDBusArgument::VariantType && --m_items < 0)
            return false;
        switch (type) {
        case QDBusArgument::BasicType:
            return value(arg.asVariant());
        case QDBusArgument::VariantType: {
            QDBusVariant inner;
            arg >> inner;
            return value(inner.variant());
        }
        // Every container opened is closed again, also when reading stops
        // early: each open one holds a reader and the message it reads.
        case QDBusArgument::ArrayType: {
            arg.beginArray();
            bool ok = true;
            while (ok && !arg.atEnd())
                ok = argument(arg);
            arg.endArray();
            return ok;
        }
        case QDBusArgument::StructureType: {
            arg.beginStructure();
            bool ok = true;
            while (ok && !arg.atEnd())
                ok = argument(arg);
            arg.endStructure();
            return ok;
        }
        case QDBusArgument::MapType: {
            arg.beginMap();
            bool ok = true;
            while (ok && !arg.atEnd()) {
                arg.beginMapEntry();
                ok = argument(arg) && argument(arg);
                arg.endMapEntry();
            }
            arg.endMap();
            return ok;
        }
        default:
            return false; // not something a call of ours carries
        }
    }

    const BusArgumentLimits &m_limits;
    qsizetype m_text;
    qsizetype m_items;
};

} // namespace

bool withinBusArgumentLimits(const QList<QVariant> &arguments, const BusArgumentLimits &limits) {
    Budget budget(limits);
    for (const QVariant &argument : arguments)
        if (!budget.value(argument))
            return false;
    return true;
}

} // namespace velmora
