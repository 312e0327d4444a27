#pragma once

// The real program, started as a user starts it, in a temporary home of its
// own (XDG_DATA_HOME and XDG_CONFIG_HOME), for the smoke tests that run it on
// a virtual desktop.
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QUuid>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace velmora::testing {

class RunningVelmora {
public:
    enum class Accessibility { off, on };

    RunningVelmora()
        : data(home.path() + QStringLiteral("/data")), config(home.path() + QStringLiteral("/config")) {
        QDir().mkpath(config + QStringLiteral("/Velmora"));
    }
    ~RunningVelmora() { stop(); }

    // Velmora's support folder in this home.
    QString supportFolder() const { return data + QStringLiteral("/Velmora"); }

    // The preferences the program finds at start, as JSON text.
    bool writePreferences(const QByteArray &json) const {
        QFile file(config + QStringLiteral("/Velmora/preferences.json"));
        return file.open(QIODevice::WriteOnly) && file.write(json) == json.size();
    }
    QJsonObject preferences() const {
        QFile file(config + QStringLiteral("/Velmora/preferences.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Starts the program on the test's display (never Qt's offscreen
    // platform); with accessibility on, it speaks AT-SPI whatever the
    // desktop's settings say.
    bool start(Accessibility accessibility = Accessibility::on) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        if (accessibility == Accessibility::on)
            env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(channels);
        process.start(QStringLiteral(VELMORA_BINARY), {});
        return process.waitForStarted(5000);
    }

    // Asks it to quit, and kills it when it has not within 5 s.
    void stop() {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Where its output goes: the test's own by default.
    QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels;
    QTemporaryDir home;
    const QString data;
    const QString config;
    QProcess process;
};

// Places a still of `app` taken at `at` in `folder` (the support folder): its
// picture in the stills folder, and its record appended to `samples`.
inline bool placeStill(const QString &folder, const QDateTime &at, const QString &app, const QImage &image,
                       QJsonArray &samples) {
    const QDateTime utc = at.toUTC();
    const QString name = utc.toString(QStringLiteral("yyyy-MM-ddTHH-mm-ssZ")) + QLatin1Char('_') + app +
                         QStringLiteral(".jpg");
    if (!QDir().mkpath(folder + QStringLiteral("/stills")) ||
        !image.save(folder + QStringLiteral("/stills/") + name, "JPEG"))
        return false;
    samples.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                               {"capturedAt", utc.toString(Qt::ISODate)},
                               {"appName", app},
                               {"bundleID", ""},
                               {"windowTitle", ""},
                               {"fileName", name},
                               {"didVisionSummarize", true},
                               {"summaryRevision", 15},
                               {"isWallpaperOnly", false}});
    return true;
}

inline bool writeSamples(const QString &folder, const QJsonArray &samples) {
    QFile file(folder + QStringLiteral("/samples.json"));
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(samples).toJson()) > 0;
}

} // namespace velmora::testing
