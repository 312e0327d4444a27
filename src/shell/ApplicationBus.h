#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace velmora {

// The program's own name and object on the session bus. Every interface we
// offer there (the single-instance one, scripting) is an adaptor on the one
// object; an adaptor may be added before or after the object is exported.
inline const QString applicationBusService = QStringLiteral("org.velmora.Velmora");
inline const QString applicationBusPath = QStringLiteral("/org/velmora/Velmora");

// The process's object at applicationBusPath. Main thread only.
QObject &applicationBusObject();

} // namespace velmora
