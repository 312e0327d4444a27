#include "platform/linux/JsonFileUserDefaults.h"

#include "platform/FileSafety.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace velmora {

// One flat JSON object from key to value. A whole number reads back as an
// integer and any other number as a double; the typed accessors convert
// between the two, so a double that happens to be whole loses nothing.
namespace {

// A few dozen short values: a file far larger than that was not written
// here, and reading it whole would hold up the start.
constexpr qint64 maxPreferencesBytes = qint64(1) << 20;

QJsonValue encode(const DefaultsValue &v) {
    if (const bool *b = std::get_if<bool>(&v))
        return *b;
    if (const qint64 *i = std::get_if<qint64>(&v))
        return *i;
    if (const double *d = std::get_if<double>(&v))
        return *d;
    return std::get<QString>(v);
}

std::optional<DefaultsValue> decode(const QJsonValue &v) {
    if (v.isBool())
        return DefaultsValue(v.toBool());
    if (v.isString())
        return DefaultsValue(v.toString());
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == std::floor(d) && std::abs(d) < 9.0e15)
            return DefaultsValue(static_cast<qint64>(d));
        return DefaultsValue(d);
    }
    return std::nullopt;
}

} // namespace

JsonFileUserDefaults::JsonFileUserDefaults(QString filePath) : m_path(std::move(filePath)) { load(); }

QString JsonFileUserDefaults::defaultFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Velmora/preferences.json");
}

void JsonFileUserDefaults::load() {
    // A link or FIFO in the file's place counts as damaged: never followed,
    // never waited on.
    const RegularFileRead file = readRegularFile(m_path, maxPreferencesBytes);
    if (file.outcome == RegularFileRead::Outcome::missing)
        return;
    if (file.outcome == RegularFileRead::Outcome::forbidden) {
        // Left by a run as another user: the user's choices are in it, so it
        // is neither kept aside nor written over.
        m_origin = Origin::damaged;
        m_readOnly = true;
        return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.data, &error);
    if (file.outcome != RegularFileRead::Outcome::read || error.error != QJsonParseError::NoError || !doc.isObject()) {
        const QString outcome = QStringLiteral("every preference starts at its default");
        keepDamagedFileAside(m_path, file.outcome == RegularFileRead::Outcome::read
                                         ? outcome
                                         : unreadFileReason(file) + QStringLiteral("; ") + outcome);
        m_origin = Origin::damaged;
        return;
    }
    m_origin = Origin::stored;
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (auto v = decode(it.value()))
            m_values.insert(it.key(), *v);
    }
}

void JsonFileUserDefaults::save() const {
    if (m_readOnly)
        return;
    QJsonObject root;
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        root.insert(it.key(), encode(it.value()));
    ensurePrivateFolder(QFileInfo(m_path).absolutePath());
    writeFileAtomically(m_path, QJsonDocument(root).toJson(QJsonDocument::Indented));
}

std::optional<DefaultsValue> JsonFileUserDefaults::value(const QString &key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

void JsonFileUserDefaults::set(const QString &key, const DefaultsValue &value) {
    m_values.insert(key, value);
    save();
}

void JsonFileUserDefaults::remove(const QString &key) {
    if (m_values.remove(key))
        save();
}

} // namespace velmora
