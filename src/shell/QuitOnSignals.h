#pragma once

#include <QObject>

namespace velmora {

// Turns SIGTERM, SIGINT and SIGHUP (logout, Ctrl+C, a service manager
// stopping us) into an orderly QCoreApplication::quit(), so pending note and
// record writes are flushed instead of lost with the process.
class QuitOnSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignals(QObject *parent = nullptr);
    ~QuitOnSignals() override;
};

} // namespace velmora
