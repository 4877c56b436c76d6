#include "data/TypedDraft.h"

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
} // namespace

QString TypedDraft::pathFor(const QString& database)
{
    const QByteArray hash = QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/rascunhos/")
        + QString::fromLatin1(hash) + QStringLiteral(".json");
}

std::optional<TypedDraft> TypedDraft::load(const QString& database)
{
    QFile file(pathFor(database));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    TypedDraft d;
    d.database = o.value(QStringLiteral("database")).toString();
    d.written = QDateTime::fromString(o.value(QStringLiteral("written")).toString(), Qt::ISODate);
    d.fields = fromJson(o.value(QStringLiteral("fields")).toArray());
    for (const QJsonValue& row : o.value(QStringLiteral("rows")).toArray())
        d.rows << fromJson(row.toArray());
    // Two names may share a hash; the name inside says whose draft it is.
    if (d.database != database || d.rows.isEmpty())
        return std::nullopt;
    return d;
}

void TypedDraft::remove(const QString& database)
{
    QFile::remove(pathFor(database));
}

bool TypedDraft::save() const
{
    const QString path = pathFor(database);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QJsonArray jsonRows;
    for (const QStringList& row : rows)
        jsonRows.append(toJson(row));
    const QJsonObject o{
        {QStringLiteral("database"), database},
        {QStringLiteral("written"), written.toString(Qt::ISODate)},
        {QStringLiteral("fields"), toJson(fields)},
        {QStringLiteral("rows"), jsonRows},
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
    return file.commit();
}

QString TypedDraft::recoverQuestion() const
{
    return QStringLiteral("Recuperar os %1 registros digitados em %2?")
        .arg(rows.size())
        .arg(written.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
}
