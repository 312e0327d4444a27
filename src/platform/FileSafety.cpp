#include "platform/FileSafety.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace velmora {

bool ensurePrivateFolder(const QString &dir) {
    QDir d(dir);
    if (!d.exists() && !QDir().mkpath(dir))
        return false;
    return QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool writeFileAtomically(const QString &path, const QByteArray &data) {
    return writeFileAtomically(path, [&data](QIODevice &out) { return out.write(data) == data.size(); });
}

bool writeFileAtomically(const QString &path, const std::function<bool(QIODevice &)> &produce) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!produce(file)) {
        file.cancelWriting();
        return false;
    }
    // A failed write inside `produce` has already cancelled the save; commit
    // then answers false and leaves the previous file.
    return file.commit();
}

bool isBareFileName(const QString &name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

QString keepCorruptFileAside(const QString &path) {
    QFileInfo info(path);
    if (!info.exists() || info.isSymLink() || !info.isFile())
        return {};
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    return QFile::rename(path, target) ? target : QString();
}

} // namespace velmora
