// The small accessible program the tape's smoke tests put in front
// (ATSPI_SMOKE_CLIENT), driven by lines on its standard input.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTest>

class AtspiSmokeClient {
public:
    AtspiSmokeClient() {
        m_process.setProgram(QStringLiteral(ATSPI_SMOKE_CLIENT));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~AtspiSmokeClient() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("quit\n");
            if (!m_process.waitForFinished(3000))
                m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    AtspiSmokeClient(const AtspiSmokeClient &) = delete;
    AtspiSmokeClient &operator=(const AtspiSmokeClient &) = delete;

    qint64 pid() const { return m_process.processId(); }
    // Waits (running the event loop) for a line of the client's output.
    bool waitForLine(const QByteArray &line, int ms) {
        return QTest::qWaitFor(
            [&] {
                while (m_process.canReadLine())
                    if (m_process.readLine().trimmed() == line)
                        return true;
                return false;
            },
            ms);
    }
    // Asks `control` to take the focus, without waiting for it.
    void send(const QByteArray &control) { m_process.write(control + "\n"); }
    bool focus(const QByteArray &control, int ms) {
        send(control);
        return waitForLine("done " + control, ms);
    }

private:
    QProcess m_process;
};
