#include "data/DuplicateTags.h"
#include "data/AnimalsByKey.h"
#include "data/CatalogueFacts.h"
#include "data/TagLedger.h"
#include "data/UDados.h"
#include "db/Connection.h"

#include <QHash>
#include <bitset>
#include <limits>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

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

// Past this many ranges the gaps are merged, reading the few rows between them as well.
constexpr size_t kMostRanges = 2000;

using animalsbykey::KeyRange;

} // namespace

// Without the index, the list the window holds (every animal, read in one
// snapshot) stands in for the table: a batch's tag is stored where a row of the list carries
// it and the row still does, or where a row the list has not seen carries it. Those are the
// rows whose keys fall in the gaps between the list's keys or after the last one (saved by
// others since the snapshot, or in flight when it was taken); with the tags the list found,
// they are read through the primary key. Null when the list cannot stand in: cut short by a
// lost link, or with gaps so many that reading them would cost about a full scan.
// What it does not see is a tag another operator has since changed on an animal the list
// holds, until the list is read again (after each save, in the background).
std::optional<QSet<QString>> storedThroughList(TDmDados& dm, const QStringList& distinctTags)
{
    ds::ClientDataSet& list = *dm.cdsAnimal;
    // A refresh under way leaves the list as read until it is whole: it still stands in.
    if (!list.Active() || list.fetchFailed())
        return std::nullopt;
    list.FetchAll();
    const int rows = list.RecordCount();
    const int idField = dm.cdsAnimalID->index();
    const int tagField = dm.cdsAnimalTAG->index();

    std::vector<std::string> wantedTexts;
    wantedTexts.reserve(size_t(distinctTags.size()));
    for (const QString& t : distinctTags)
        wantedTexts.push_back(t.toStdString());
    const std::unordered_set<std::string_view> wanted(wantedTexts.begin(), wantedTexts.end());
    // A million tags pass by: most are turned away by a bit for their length and last bytes
    // before any is hashed in full.
    std::bitset<4096> maybe;
    const auto sketch = [](std::string_view t) {
        size_t h = t.size();
        for (size_t i = t.size() > 3 ? t.size() - 3 : 0; i < t.size(); ++i)
            h = h * 31 + static_cast<unsigned char>(t[i]);
        return h & 4095;
    };
    for (std::string_view t : wanted)
        maybe.set(sketch(t));
    std::vector<char> carries(size_t(list.visibleRowCount()), 0);
    list.markRows(tagField, 0, rows, [&](std::string_view tag) { return maybe.test(sketch(tag)) && wanted.count(tag) > 0; },
                  carries);

    // The gaps between the list's keys, whatever their order (a batch stored here goes at
    // the list's end, and may have drawn its keys before others' batches the list holds).
    qint64 low = std::numeric_limits<qint64>::max(), high = std::numeric_limits<qint64>::min();
    std::vector<qint64> found;
    for (int r = 0; r < rows; ++r) {
        const ds::Cell id = list.cellAt(r, idField);
        if (id.kind != ds::Cell::Kind::Integer)
            return std::nullopt;
        low = std::min<qint64>(low, id.integer);
        high = std::max<qint64>(high, id.integer);
        if (carries[size_t(r)])
            found.push_back(id.integer);
    }
    std::vector<KeyRange> gaps;
    using animalsbykey::kFirstKey, animalsbykey::kLastKey;
    if (rows == 0) {
        gaps.push_back({kFirstKey, kLastKey});
    } else {
        // Keys far apart would take more memory to map than a full pass takes time.
        if (high - low > 64 * qint64(rows) + 1000000)
            return std::nullopt;
        std::vector<bool> held(size_t(high - low + 1), false);
        for (int r = 0; r < rows; ++r)
            held[size_t(list.cellAt(r, idField).integer - low)] = true;
        if (low > kFirstKey)
            gaps.push_back({kFirstKey, low - 1});
        for (qint64 k = low; k <= high;) {
            if (held[size_t(k - low)]) {
                ++k;
                continue;
            }
            const qint64 from = k;
            while (k <= high && !held[size_t(k - low)])
                ++k;
            gaps.push_back({from, k - 1});
        }
        if (high < kLastKey)
            gaps.push_back({high + 1, kLastKey});
    }
    // Too many gaps: those close together become one, the rows between read as well.
    qint64 bridge = 1;
    qint64 extraRows = 0;
    while (gaps.size() > kMostRanges) {
        bridge *= 4;
        std::vector<KeyRange> merged;
        for (const KeyRange& g : gaps) {
            if (!merged.empty() && g.lo - merged.back().hi - 1 <= bridge) {
                extraRows += g.lo - merged.back().hi - 1;
                merged.back().hi = g.hi;
            } else {
                merged.push_back(g);
            }
        }
        gaps.swap(merged);
        if (extraRows > rows / 4)
            return std::nullopt;
    }
    std::vector<KeyRange> ranges = gaps;
    for (qint64 id : found)
        ranges.push_back({id, id});

    QSet<QString> stored;
    animalsbykey::read(*dm.Acesso, ranges, [&](qint64, std::optional<std::string_view> tag) {
        if (tag && wanted.count(*tag))
            stored.insert(QString::fromUtf8(tag->data(), qsizetype(tag->size())));
    });
    return stored;
}


QSet<QString> storedAmong(TDmDados& dm, const QStringList& distinctTags)
{
    if (distinctTags.isEmpty())
        return {};
    db::Connection& connection = *dm.Acesso;
    if (!dm.catalogue().animalTagIndexed()) {
        // A large list stands in for the table; a smaller table is known from the program's
        // own ledger, which a whole read fills more cheaply than the list's keys can be mapped.
        if (size_t(dm.cdsAnimal->RecordCount()) >= TagLedger::kMostRows)
            if (std::optional<QSet<QString>> stored = storedThroughList(dm, distinctTags))
                return *stored;
        return dm.tagLedger().storedAmong(distinctTags);
    }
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
