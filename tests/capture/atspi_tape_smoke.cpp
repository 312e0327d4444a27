// The accessibility tape over the real desktop layers: AT-SPI for focus,
// the window manager for app switches. A small accessible program (the
// client) comes to the front and moves its focus; the tape of a whole model
// on the Linux platform must record the switch and the focused controls with
// their roles and names, and nothing of the password field.
#include "model/AppModel.h"
#include "capture/AccessibilityTape.h"
#include "platform/Permissions.h"
#include "platform/Workspace.h"
#include "platform/linux/AtSpiAccessibilityBackend.h"
#include "platform/linux/LinuxPlatform.h"
#include "AtspiSmokeClient.h"
#include "QtPrinting.h"

#include <QProcess>
#include <QTest>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

constexpr int waitMs = 10000;

QString describe(const TapeEvent &e) {
    return rawValue(e.kind) + "|" + e.appName + "|" + e.role + "|" + e.title;
}

QStringList described(const QList<TapeEvent> &tape) {
    QStringList out;
    for (const TapeEvent &e : tape)
        out << describe(e);
    return out;
}

TEST(AtSpiTapeSmoke, RecordsTheSwitchToAnAppAndItsFocusedControlsButNoPasswordField) {
    QTemporaryDir data, config;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    {
        // The desktop's accessibility alone is not the user's yes.
        LinuxPlatform unasked;
        ASSERT_TRUE(unasked.platform().accessibility->busEnabled()) << "the wrapper turns accessibility on";
        EXPECT_FALSE(unasked.platform().accessibility->isTrusted());
    }
    QDir().mkpath(config.path() + "/Velmora");
    QFile prefs(config.path() + "/Velmora/preferences.json");
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write("{\"accessibilityAllowed\": true}\n");
    prefs.close();

    LinuxPlatform linuxPlatform;
    Platform &platform = linuxPlatform.platform();
    ASSERT_TRUE(platform.accessibility->isTrusted()) << "allowed, and the wrapper turns accessibility on";
    AppModel model(platform);
    AccessibilityTape &tape = *model.tapeRecorder();
    EXPECT_TRUE(model.accessibilityTrusted());
    EXPECT_TRUE(tape.isRecording);

    // As on a desktop in use, the tape already observes some application,
    // and so listens, when the client starts: a program learns which events
    // are listened to while it starts up, and one that starts at the very
    // moment the first listener comes may miss it.
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("120")});
    ASSERT_TRUE(other.waitForStarted());
    tape.recordFrontmost(FrontApplication{other.processId(), QStringLiteral("Other"), QString()});
    ASSERT_EQ(tape.observedPID(), other.processId());
    auto *atspi = dynamic_cast<AtSpiAccessibilityBackend *>(platform.accessibilityBackend);
    ASSERT_TRUE(atspi);
    ASSERT_TRUE(QTest::qWaitFor([&] { return atspi->isListening(); }, waitMs));

    AtspiSmokeClient client;
    ASSERT_TRUE(client.waitForLine("ready", waitMs)) << "the client's window never became active";

    // The window manager reports the switch; the tape records it and observes the client.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tape.observedPID() == client.pid(); }, waitMs))
        << described(model.tape()).join("\n").toStdString();
    const std::optional<FrontApplication> front = platform.workspace->frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, client.pid());
    const QString name = front->name.isEmpty() ? QStringLiteral("Unknown") : front->name;
    const QString frontmost = "frontmost|" + name + "||";
    EXPECT_TRUE(described(model.tape()).contains(frontmost));

    // Focus events come over AT-SPI, each after the debounce.
    const struct {
        QByteArray control;
        QString event;
    } steps[] = {
        {"send", "focus|" + name + "|AXButton|Send"},
        {"search", "focus|" + name + "|AXTextField|Search"},
        {"send", "focus|" + name + "|AXButton|Send"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.control.constData());
        const qsizetype before = model.tape().size();
        ASSERT_TRUE(client.focus(step.control, waitMs));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return described(model.tape().mid(before)).contains(step.event); }, waitMs))
            << described(model.tape()).join("\n").toStdString();
    }

    // The password field: no event, and the secure input is on while it has
    // the focus. Its focus change has come once the secure input is on; the
    // tape has dealt with it once nothing waits in it.
    const qsizetype before = model.tape().size();
    ASSERT_TRUE(client.focus("password", waitMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return platform.accessibilityBackend->isSecureEventInputEnabled() && !tape.hasPendingEvents(); },
        waitMs));
    EXPECT_EQ(model.tape().size(), before) << described(model.tape()).join("\n").toStdString();
    ASSERT_TRUE(client.focus("search", waitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !platform.accessibilityBackend->isSecureEventInputEnabled(); },
                                waitMs));

    EXPECT_EQ(model.tape().first().appName, "Other");
    for (const TapeEvent &e : model.tape().mid(1)) {
        EXPECT_EQ(e.appName, name);
        EXPECT_FALSE(e.title.contains("password", Qt::CaseInsensitive)) << describe(e).toStdString();
        EXPECT_FALSE(e.title.contains("hunter2")) << describe(e).toStdString();
        EXPECT_FALSE(e.title.contains("never see")) << describe(e).toStdString();
    }
    other.kill();
    other.waitForFinished();
}

} // namespace
