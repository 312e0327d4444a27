#pragma once

#include <QString>
#include <QtGlobal>

namespace velmora {

// Is this program one of the desktop's password prompts (pinentry, the
// keyring's prompter, a polkit authentication agent, an ssh askpass)?
// `program` is a process name or the file name of its executable.
bool isSecurePromptProgram(const QString &program);

// Does process `pid` run such a prompt? Judged by the file name of its
// first argument and by its process name; false when neither can be read.
bool isSecurePromptProcess(qint64 pid, const QString &procRoot = QStringLiteral("/proc"));

} // namespace velmora
