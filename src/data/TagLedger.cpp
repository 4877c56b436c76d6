#include "data/TagLedger.h"
#include "db/Connection.h"

#include <algorithm>
#include <limits>

namespace {

// Every row whose key lies in a list of ranges "lo:hi,lo:hi,...", each read through the
// primary key; rows without a tag too, so that their keys count as seen. The rows come
// packed, "id=length:tag;" or "id=-;" one after another, two thousand to a returned row:
// a server busy with other operators' writes answers each fetch late, and a row apiece
// took dozens of fetches.
const QString kRowsInKeyRanges = QStringLiteral(
    "execute block (list varchar(8000) character set ascii = ?) "
    "returns (packed varchar(32700) character set octets) as "
    "declare i integer default 1; "
    "declare n integer; "
    "declare comma integer; "
    "declare colon integer; "
    "declare one varchar(48) character set ascii; "
    "declare lo type of column animal.id; "
    "declare hi type of column animal.id; "
    "declare id type of column animal.id; "
    "declare tag varchar(60) character set octets; "
    "declare part varchar(2200) character set octets; "
    "begin "
    "  packed = ''; "
    "  part = ''; "
    "  n = char_length(list); "
    "  while (i <= n) do begin "
    "    comma = position(',', list, i); "
    "    if (comma = 0) then comma = n + 1; "
    "    one = substring(list from i for comma - i); "
    "    i = comma + 1; "
    "    colon = position(':', one); "
    "    lo = cast(substring(one from 1 for colon - 1) as bigint); "
    "    hi = cast(substring(one from colon + 1) as bigint); "
    "    for select a.id, cast(a.tag as varchar(60) character set octets) from animal a "
    "        where a.id between :lo and :hi into :id, :tag do begin "
    "      part = part || id || '=' || coalesce(octet_length(tag) || ':' || tag, '-') || ';'; "
    "      if (octet_length(part) > 2000) then begin "
    "        packed = packed || part; "
    "        part = ''; "
    "        if (octet_length(packed) > 30000) then begin "
    "          suspend; "
    "          packed = ''; "
    "        end "
    "      end "
    "    end "
    "  end "
    "  packed = packed || part; "
    "  if (packed <> '') then suspend; "
    "end");

// Ranges per statement: each at most 23 characters with its comma.
constexpr size_t kRangesPerStatement = 300;
// Past this many holes (keys drawn and never stored, say) a whole read costs less.
constexpr size_t kMostHoles = 2000;
// A whole read every minute at most brings in tags changed on rows already seen.
constexpr qint64 kWholeReadEveryMs = 60000;
constexpr qint64 kFirstKey = std::numeric_limits<qint32>::min();
constexpr qint64 kLastKey = std::numeric_limits<qint32>::max();

using KeyRange = TagLedger::KeyRange;

// The parts of `ranges` (in order, apart) not among `seen` (sorted).
std::vector<KeyRange> without(const std::vector<KeyRange>& ranges, const std::vector<qint64>& seen)
{
    std::vector<KeyRange> left;
    auto next = seen.begin();
    for (KeyRange r : ranges) {
        next = std::lower_bound(next, seen.end(), r.lo);
        qint64 from = r.lo;
        for (; next != seen.end() && *next <= r.hi; ++next) {
            if (*next > from)
                left.push_back({from, *next - 1});
            from = *next + 1;
        }
        if (from <= r.hi)
            left.push_back({from, r.hi});
    }
    return left;
}

} // namespace

QSet<QString> TagLedger::storedAmong(const QStringList& distinctTags)
{
    Wanted wanted;
    for (const QString& t : distinctTags)
        wanted.insert(t.toStdString());
    if (!m_read || m_sinceWhole.elapsed() > kWholeReadEveryMs || m_holes.size() > kMostHoles)
        return readWhole(wanted);
    return catchUp(wanted);
}

QSet<QString> TagLedger::readWhole(const Wanted& wanted)
{
    m_read = false;
    m_tagOf.clear();
    m_holes.clear();
    m_last = kFirstKey - 1;
    std::vector<qint64> keys;
    QSet<QString> stored;
    db::Cursor rows = m_conn.select(QStringLiteral("select id, tag from animal"));
    while (rows.fetch()) {
        const qint64 id = rows.row().asInt64(0);
        keys.push_back(id);
        if (rows.row().isNull(1))
            continue;
        std::string tag(rows.row().utf8(1));
        if (wanted.count(tag))
            stored.insert(QString::fromStdString(tag));
        m_tagOf.emplace(id, std::move(tag));
    }
    std::sort(keys.begin(), keys.end());
    if (!keys.empty()) {
        m_holes = without({{kFirstKey, keys.back()}}, keys);
        m_last = keys.back();
    }
    m_read = true;
    m_sinceWhole.start();
    return stored;
}

QSet<QString> TagLedger::catchUp(const Wanted& wanted)
{
    // The rows seen that carry a wanted tag are read again: gone or changed since, they
    // no longer count.
    std::vector<qint64> carriers;
    for (const auto& [id, tag] : m_tagOf)
        if (wanted.count(tag))
            carriers.push_back(id);
    std::sort(carriers.begin(), carriers.end());
    std::vector<KeyRange> ranges = m_holes;
    for (qint64 id : carriers)
        ranges.push_back({id, id});
    ranges.push_back({m_last + 1, kLastKey});

    std::vector<qint64> seen;
    std::unordered_map<qint64, std::string> found;
    for (size_t from = 0; from < ranges.size(); from += kRangesPerStatement) {
        QString text;
        for (size_t i = from; i < std::min(ranges.size(), from + kRangesPerStatement); ++i) {
            if (!text.isEmpty())
                text += QLatin1Char(',');
            text += QString::number(ranges[i].lo) + QLatin1Char(':') + QString::number(ranges[i].hi);
        }
        db::Cursor rows = m_conn.select(kRowsInKeyRanges, {text});
        while (rows.fetch()) {
            const std::string_view packed = rows.row().utf8(0);
            size_t at = 0;
            while (at < packed.size()) {
                const size_t eq = packed.find('=', at);
                const qint64 id = std::stoll(std::string(packed.substr(at, eq - at)));
                seen.push_back(id);
                if (packed[eq + 1] == '-') {
                    at = eq + 3;
                    continue;
                }
                const size_t colon = packed.find(':', eq);
                const size_t length = std::stoul(std::string(packed.substr(eq + 1, colon - eq - 1)));
                found.insert_or_assign(id, std::string(packed.substr(colon + 1, length)));
                at = colon + 1 + length + 1;
            }
        }
    }
    QSet<QString> stored;
    for (const auto& [id, tag] : found)
        if (wanted.count(tag))
            stored.insert(QString::fromStdString(tag));
    for (qint64 id : carriers)
        m_tagOf.erase(id);
    std::sort(seen.begin(), seen.end());
    const qint64 last = seen.empty() ? m_last : std::max(m_last, seen.back());
    std::vector<KeyRange> unseen = m_holes;
    if (last > m_last)
        unseen.push_back({m_last + 1, last});
    m_holes = without(unseen, seen);
    m_last = last;
    for (auto& [id, tag] : found)
        m_tagOf.insert_or_assign(id, std::move(tag));
    return stored;
}
