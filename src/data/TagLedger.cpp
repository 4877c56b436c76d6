#include "data/TagLedger.h"
#include "data/AnimalsByKey.h"
#include "db/Connection.h"

#include <algorithm>

namespace {

// Past this many holes (keys drawn and never stored, say) a whole read costs less.
constexpr size_t kMostHoles = 2000;
// A whole read every minute at most brings in tags changed on rows already seen.
constexpr qint64 kWholeReadEveryMs = 60000;
using animalsbykey::KeyRange;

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
    m_last = animalsbykey::kFirstKey - 1;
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
        if (keys.size() <= kMostRows)
            m_tagOf.emplace(id, std::move(tag));
    }
    // A larger table is left to the animal list, which holds its tags already; kept here
    // too, they would cost tens of bytes each. The read answers all the same.
    if (keys.size() > kMostRows) {
        m_tagOf.clear();
        return stored;
    }
    std::sort(keys.begin(), keys.end());
    if (!keys.empty()) {
        m_holes = without({{animalsbykey::kFirstKey, keys.back()}}, keys);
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
    ranges.push_back({m_last + 1, animalsbykey::kLastKey});

    // Each key comes once: the ranges are apart.
    std::vector<qint64> seen;
    std::vector<std::pair<qint64, std::string>> found;
    animalsbykey::read(m_conn, ranges, [&](qint64 id, std::optional<std::string_view> tag) {
        seen.push_back(id);
        if (tag)
            found.emplace_back(id, *tag);
    });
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
