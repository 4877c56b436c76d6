#include "data/DuplicateTags.h"
#include "data/CatalogueFacts.h"
#include "data/UDados.h"
#include "db/Connection.h"

#include <QHash>

namespace duplicates {

namespace {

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
    if (!dm.catalogue().animalTagIndexed())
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

} // namespace duplicates
