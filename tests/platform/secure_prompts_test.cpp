#include "platform/linux/SecurePrompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(SecurePromptsTest, PasswordPromptsAreKnownByProgramName) {
    struct Case {
        const char *program;
        bool secure;
    } cases[] = {
        {"pinentry", true},           {"pinentry-gnome3", true},   {"pinentry-qt", true},
        {"gcr-prompter", true},       {"gcr4-prompter", true},     {"polkit-gnome-authentication-agent-1", true},
        {"polkit-gnome-au", true},    {"polkit-kde-authentication-agent-1", true}, {"lxpolkit", true},
        {"ksshaskpass", true},        {"x11-ssh-askpass", true},   {"Pinentry-GTK-2", true},
        {"polkitd", false},           {"gnome-terminal-server", false}, {"firefox-esr", false},
        {"", false},                  {"gcr-viewer", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isSecurePromptProgram(c.program), c.secure) << c.program;
}

TEST(SecurePromptsTest, AProcessIsJudgedByItsFirstArgumentOrItsName) {
    QTemporaryDir proc;
    auto makeProcess = [&](int pid, const QByteArray &cmdline, const QByteArray &comm) {
        const QString dir = proc.path() + "/" + QString::number(pid);
        QDir().mkpath(dir);
        QFile c(dir + "/cmdline");
        c.open(QIODevice::WriteOnly);
        c.write(cmdline);
        QFile n(dir + "/comm");
        n.open(QIODevice::WriteOnly);
        n.write(comm);
    };
    makeProcess(10, QByteArray("/usr/bin/pinentry-gtk-2\0--display\0:0\0", 37), "pinentry-gtk-2\n");
    makeProcess(11, QByteArray(), "gcr-prompter\n");            // arguments hidden
    makeProcess(12, QByteArray("/usr/bin/editor\0", 16), "editor\n");
    EXPECT_TRUE(isSecurePromptProcess(10, proc.path()));
    EXPECT_TRUE(isSecurePromptProcess(11, proc.path()));
    EXPECT_FALSE(isSecurePromptProcess(12, proc.path()));
    EXPECT_FALSE(isSecurePromptProcess(13, proc.path())) << "gone";
    EXPECT_FALSE(isSecurePromptProcess(0, proc.path()));
}

} // namespace
