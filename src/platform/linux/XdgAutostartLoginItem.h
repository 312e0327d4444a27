#pragma once

#include "platform/LoginItem.h"

#include <QStringList>

namespace velmora {

// The text of a desktop entry's Exec value that runs `arguments` as they
// stand: each argument that holds a reserved character is put in double
// quotes with `"`, `` ` ``, `$` and `\` escaped inside; `%` is doubled; then
// the whole is escaped as a desktop-entry string (`\` doubled, line breaks
// and tabs as escapes).
QString desktopEntryExecValue(const QStringList &arguments);

// The arguments a launcher runs from the Exec value of the desktop entry at
// `path`, every escape undone; nothing when the file is not a readable entry
// or has no Exec value. The status reads the program from these.
std::optional<QStringList> desktopEntryExecArguments(const QString &path);

// Open at login as an XDG autostart entry: our entry in the user's autostart
// folder ($XDG_CONFIG_HOME/autostart/org.velmora.Velmora.desktop), written
// atomically. Unregistering removes it, or, when the system's autostart
// folders ($XDG_CONFIG_DIRS/autostart) hold an entry of ours, writes one with
// Hidden=true over it, which is how a user turns a system-wide entry off.
//
// Status: enabled while the entry in force (the user's, else the system's)
// is not hidden or switched off and its program exists; notFound when its
// program is gone; notRegistered without an entry in force; a value past
// notFound when our entry cannot be read.
class XdgAutostartLoginItem final : public LoginItem {
public:
    struct Options {
        QString configHome;        // $XDG_CONFIG_HOME, default ~/.config
        QStringList configDirs;    // $XDG_CONFIG_DIRS, default /etc/xdg
        QStringList arguments;     // the command that starts us: program first
    };
    XdgAutostartLoginItem(); // from the environment; this program, no arguments
    explicit XdgAutostartLoginItem(Options options);

    static QString entryFileName() { return QStringLiteral("org.velmora.Velmora.desktop"); }
    QString userEntryPath() const;

    LoginItemStatus status() const override;
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;
    // No approval step on this desktop: nothing to open.
    void openLoginItemsSettings() override {}

private:
    QString systemEntryPath() const; // empty when there is none
    std::optional<QString> writeEntry(bool hidden);

    Options m_options;
};

} // namespace velmora
