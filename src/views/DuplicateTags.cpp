#include "views/DuplicateTags.h"
#include "data/UDados.h"
#include "db/Connection.h"

#include <QHash>

namespace duplicates {

namespace {

constexpr int kListed = 20;
// Tags per statement: 500 of at most 15 digits, each with its comma, fill the list parameter.
constexpr int kChunk = 500;

// The stored tags among a comma-separated list, each looked up through the index on
// ANIMAL.TAG: one small statement, prepared once, whatever the batch's size. (Tags are
// digits only, so a comma never falls inside one; the list is ASCII, so that the walk
// through it goes by offsets.)
const QString kStoredAmongList = QStringLiteral(
    "execute block (list varchar(8000) character set ascii = ?) returns (tag type of column animal.tag) as "
    "declare i integer default 1; "
    "declare n integer; "
    "declare comma integer; "
    "declare one type of column animal.tag; "
    "begin "
    "  n = char_length(list); "
    "  while (i <= n) do begin "
    "    comma = position(',', list, i); "
    "    if (comma = 0) then comma = n + 1; "
    "    one = substring(list from i for comma - i); "
    "    i = comma + 1; "
    "    tag = null; "
    "    select first 1 a.tag from animal a where a.tag = :one into :tag; "
    "    if (tag is not null) then suspend; "
    "  end "
    "end");

// Whether ANIMAL.TAG leads an active index (sql/schema.sql makes one; older databases may
// lack it).
bool tagIndexed(db::Connection& connection)
{
    db::Cursor rows = connection.select(QStringLiteral(
        "select 1 from rdb$indices i join rdb$index_segments s on s.rdb$index_name = i.rdb$index_name "
        "where i.rdb$relation_name = 'ANIMAL' and s.rdb$field_name = 'TAG' and s.rdb$field_position = 0 "
        "and coalesce(i.rdb$index_inactive, 0) = 0"));
    return rows.fetch();
}

// Without the index the engine compares a list of values with every row, chunk after
// chunk; one pass over the stored tags costs less.
QSet<QString> storedByScan(db::Connection& connection, const QStringList& distinctTags)
{
    QSet<QByteArray> wanted;
    wanted.reserve(distinctTags.size());
    for (const QString& t : distinctTags)
        wanted.insert(t.toUtf8());
    QSet<QString> stored;
    db::Cursor rows = connection.select(QStringLiteral("select tag from animal"));
    while (rows.fetch()) {
        if (rows.row().isNull(0))
            continue;
        const std::string_view tag = rows.row().utf8(0);
        if (wanted.contains(QByteArray::fromRawData(tag.data(), qsizetype(tag.size()))))
            stored.insert(QString::fromUtf8(tag.data(), qsizetype(tag.size())));
    }
    return stored;
}

} // namespace

QSet<QString> storedAmong(TDmDados& dm, const QStringList& distinctTags)
{
    if (distinctTags.isEmpty())
        return {};
    db::Connection& connection = *dm.Acesso;
    if (!dm.animalTagIndexed)
        dm.animalTagIndexed = tagIndexed(connection);
    if (!*dm.animalTagIndexed)
        return storedByScan(connection, distinctTags);
    QSet<QString> stored;
    for (qsizetype from = 0; from < distinctTags.size(); from += kChunk) {
        const QString list = distinctTags.mid(from, kChunk).join(QLatin1Char(','));
        db::Cursor rows = connection.select(kStoredAmongList, {list});
        while (rows.fetch())
            stored.insert(rows.row().asString(0));
    }
    return stored;
}

Found inBatch(TDmDados& dm, const QStringList& tags)
{
    Found found;
    QHash<QString, int> firstRowOf;
    firstRowOf.reserve(tags.size());
    QStringList distinct;
    for (int row = 0; row < tags.size(); ++row) {
        if (!firstRowOf.contains(tags[row])) {
            firstRowOf.insert(tags[row], row);
            distinct << tags[row];
        } else {
            found.repeated.insert(tags[row]);
            if (found.firstRow < 0)
                found.firstRow = row;
        }
    }
    found.stored = storedAmong(dm, distinct);
    for (const QString& tag : distinct) {
        if (!found.repeated.contains(tag) && !found.stored.contains(tag))
            continue;
        found.tags << tag;
        if (found.stored.contains(tag)) {
            const int row = firstRowOf.value(tag);
            if (found.firstRow < 0 || row < found.firstRow)
                found.firstRow = row;
        }
    }
    return found;
}

int storedElsewhere(TDmDados& dm, const QString& tag, int id)
{
    db::SqlQuery* q = dm.SQLQuery;
    q->close();
    q->clear();
    q->add(QStringLiteral("select id from animal where tag = ? and id <> ?"));
    q->addParam(tag);
    q->addParam(qint64(id));
    q->open();
    return q->isEmpty() ? 0 : q->fieldByName(QStringLiteral("id")).asInteger();
}

QString batchQuestion(const Found& found)
{
    QString text = found.tags.size() == 1
        ? QStringLiteral("Esta TAG se repete na grade ou já pertence a um animal cadastrado:\n")
        : QStringLiteral("Estas %1 TAGs se repetem na grade ou já pertencem a animais cadastrados:\n").arg(found.tags.size());
    const qsizetype shown = std::min<qsizetype>(kListed, found.tags.size());
    for (qsizetype i = 0; i < shown; ++i) {
        const QString& tag = found.tags[i];
        const bool repeated = found.repeated.contains(tag), stored = found.stored.contains(tag);
        const QString why = repeated && stored ? QStringLiteral("repetida na grade e já cadastrada")
            : repeated                         ? QStringLiteral("repetida na grade")
                                               : QStringLiteral("já cadastrada");
        text += QStringLiteral("\n%1 (%2)").arg(tag, why);
    }
    if (found.tags.size() > shown)
        text += QStringLiteral("\ne mais %1").arg(found.tags.size() - shown);
    return text + QStringLiteral("\n\nDeseja salvar mesmo assim?");
}

QString singleQuestion(const QString& tag, int otherId)
{
    return QStringLiteral("A TAG %1 já pertence ao animal de Id %2.\n\nDeseja salvar mesmo assim?").arg(tag).arg(otherId);
}

} // namespace duplicates
