#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <utility>

// Collects the log lines written while it lives (one at a time).
class LogLines {
public:
    LogLines() : m_previous(qInstallMessageHandler(&LogLines::keep)) { lines().clear(); }
    ~LogLines() { qInstallMessageHandler(m_previous); }
    LogLines(const LogLines &) = delete;
    LogLines &operator=(const LogLines &) = delete;
    QStringList take() { return std::exchange(lines(), {}); }

private:
    static QStringList &lines() {
        static QStringList kept;
        return kept;
    }
    static void keep(QtMsgType, const QMessageLogContext &, const QString &message) { lines() << message; }
    QtMessageHandler m_previous;
};
