#include "platform/linux/SecurePrompts.h"

#include <QFile>
#include <QFileInfo>

namespace velmora {

namespace {

QByteArray readSmallFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096);
}

} // namespace

bool isSecurePromptProgram(const QString &program) {
    const QString name = program.trimmed().toLower();
    if (name.isEmpty())
        return false;
    // pinentry and all its front ends (pinentry-gnome3, pinentry-qt, ...).
    if (name.startsWith(QLatin1String("pinentry")))
        return true;
    // polkit agents: "polkit-gnome-authentication-agent-1" and its kin.
    if (name.startsWith(QLatin1String("polkit-")) && name.contains(QLatin1String("agent")))
        return true;
    // ssh-askpass, x11-ssh-askpass, gnome-ssh-askpass, ...
    if (name.contains(QLatin1String("ssh-askpass")))
        return true;
    static const char *const programs[] = {
        "gcr-prompter", "gcr4-prompter", // the keyring's prompter
        "polkit-gnome-authentication-agent-1", "polkit-kde-authentication-agent-1",
        "polkit-mate-authentication-agent-1", "lxpolkit", "xfce-polkit", "mate-polkit",
        "lxqt-policykit-agent", "ksshaskpass", "x11-ssh-askpass", "gnome-ssh-askpass",
    };
    // The kernel keeps only the first 15 characters of a process name.
    constexpr qsizetype processNameLimit = 15;
    for (const char *known : programs) {
        const QLatin1String full(known);
        if (name == full || (name.size() == processNameLimit && full.startsWith(name)))
            return true;
    }
    return false;
}

bool isSecurePromptProcess(qint64 pid, const QString &procRoot) {
    if (pid <= 0)
        return false;
    const QString dir = procRoot + QLatin1Char('/') + QString::number(pid);
    const QByteArray cmdline = readSmallFile(dir + QStringLiteral("/cmdline"));
    const QByteArray first = cmdline.left(cmdline.indexOf('\0'));
    if (!first.isEmpty() && isSecurePromptProgram(QFileInfo(QString::fromLocal8Bit(first)).fileName()))
        return true;
    return isSecurePromptProgram(QString::fromLocal8Bit(readSmallFile(dir + QStringLiteral("/comm"))));
}

} // namespace velmora
