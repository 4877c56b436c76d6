/*
 * Writes a draft as one compact JSON object and reads it back. save() builds the small members
 * with Qt's JSON classes and splices the rows on at the end as text, so a batch's rows never pass
 * through a QJsonArray. load() parses the whole file and returns a draft only when its names, mode
 * and rows fit together. The two share their key names and the mode words by agreement alone: a
 * key renamed in one reads as an empty value in the other.
 */
#include "data/TypedDraft.h"
#include "data/DraftRows.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
QJsonArray toJson(const QStringList& texts)
{
    QJsonArray a;
    for (const QString& t : texts)
        a.append(t);
    return a;
}

QStringList fromJson(const QJsonArray& a)
{
    QStringList texts;
    texts.reserve(a.size());
    for (const QJsonValue& v : a)
        texts << v.toString();
    return texts;
}

// Batch is the default case, so a mode added without a case of its own would be written as a
// batch.
const char* modeName(TypedDraft::Mode m)
{
    switch (m) {
    case TypedDraft::Mode::Insert: return "insert";
    case TypedDraft::Mode::Edit: return "edit";
    default: return "batch";
    }
}

std::optional<TypedDraft::Mode> modeNamed(const QString& name)
{
    // Going through modeName keeps one table of words for both directions. A mode left out of this
    // list would be saved and then refused by load().
    for (TypedDraft::Mode m : {TypedDraft::Mode::Batch, TypedDraft::Mode::Insert, TypedDraft::Mode::Edit})
        if (name == QLatin1String(modeName(m)))
            return m;
    return std::nullopt;
}
} // namespace

QString TypedDraft::pathFor(const QString& database, const QString& registry)
{
    // A database name may hold slashes or colons; its SHA-1 in hex is 40 characters that suit any
    // file name. The registry goes in as it is, so it must suit one already.
    const QByteArray hash = QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/rascunhos/")
        + QString::fromLatin1(hash) + QLatin1Char('-') + registry + QStringLiteral(".json");
}

std::optional<TypedDraft> TypedDraft::load(const QString& database, const QString& registry)
{
    QFile file(pathFor(database, registry));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Text that is not valid JSON gives an empty object: no mode is found and there are no rows,
    // so the checks below refuse it.
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    TypedDraft d;
    d.database = o.value(QStringLiteral("database")).toString();
    d.registry = o.value(QStringLiteral("registry")).toString();
    const std::optional<Mode> mode = modeNamed(o.value(QStringLiteral("mode")).toString());
    d.written = QDateTime::fromString(o.value(QStringLiteral("written")).toString(), Qt::ISODate);
    d.fields = fromJson(o.value(QStringLiteral("fields")).toArray());
    for (const QJsonValue& row : o.value(QStringLiteral("rows")).toArray())
        d.rows << fromJson(row.toArray());
    d.key = o.value(QStringLiteral("key")).toInt();
    d.asRead = fromJson(o.value(QStringLiteral("asRead")).toArray());
    // Two names may share a hash, and a file may be copied to another's name: the names
    // inside say whose draft it is.
    if (d.database != database || d.registry != registry || !mode || d.rows.isEmpty())
        return std::nullopt;
    d.mode = *mode;
    // An insert or an edit is one record, so two rows refuse it. A missing or non-numeric key was
    // read as 0, which for an edit means no record to go back to.
    if (d.mode != Mode::Batch && (d.rows.size() != 1 || (d.mode == Mode::Edit && d.key == 0)))
        return std::nullopt;
    return d;
}

bool TypedDraft::prepareFolder(const QString& path)
{
    // What was typed is the register's own: the user's alone, as the database is.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    // mkpath also succeeds on a folder that is already there, so each save sets its permissions
    // again. The owner needs the execute bit to reach the files inside.
    return QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool TypedDraft::save(const QString& path) const
{
    if (!prepareFolder(path))
        return false;
    QJsonObject o{
        {QStringLiteral("database"), database},
        {QStringLiteral("registry"), registry},
        {QStringLiteral("mode"), QLatin1String(modeName(mode))},
        {QStringLiteral("written"), written.toString(Qt::ISODate)},
        {QStringLiteral("fields"), toJson(fields)},
    };
    if (mode == Mode::Edit) {
        o.insert(QStringLiteral("key"), key);
        o.insert(QStringLiteral("asRead"), toJson(asRead));
    }
    QByteArray text = QJsonDocument(o).toJson(QJsonDocument::Compact);
    // The object always has members here, so the comma that follows is valid: {"mode":"batch"}
    // becomes {"mode":"batch","rows":[["A1","7"]]} once the rows and the last brace are added.
    text.chop(1);   // the object's closing brace: the rows follow
    text += ",\"rows\":";
    if (batch) {
        QByteArray batchRows;
        // The result goes in unparsed: it must be a complete array of arrays of strings, or load()
        // finds no rows.
        batch->toJson(batchRows);
        text += batchRows;
    } else {
        QJsonArray jsonRows;
        for (const QStringList& row : rows)
            jsonRows.append(toJson(row));
        text += QJsonDocument(jsonRows).toJson(QJsonDocument::Compact);
    }
    text += '}';
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set before the text is written, so what was typed is at no time in a file open to other
    // users.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text);
    // A write that failed makes commit() fail too and leaves the old file in place, so write()'s
    // own result need not be tested.
    return file.commit();
}

QString TypedDraft::recoverQuestion() const
{
    const QString when = written.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    // Counts `rows`, so it suits a loaded draft; one still holding `batch` would count 0.
    if (rowCount() == 1)
        return QStringLiteral("Recuperar o registro digitado em %1?").arg(when);
    return QStringLiteral("Recuperar os %1 registros digitados em %2?").arg(rowCount()).arg(when);
}
