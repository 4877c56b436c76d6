#include "reports/HerdSource.h"

#include "db/Connection.h"

#include <algorithm>

namespace {
// Farms whose animals are kept at once: a page seldom spans more.
constexpr size_t kFarmsKept = 4;

const QString kWithoutFarm = QStringLiteral("(animais sem fazenda)");
} // namespace

HerdSource::HerdSource(db::Connection& conn, bool farmKeyEnforced) : m_conn(conn), m_inOrder(farmKeyEnforced) {}

HerdSource::~HerdSource() = default;

void HerdSource::open()
{
    m_animals.clear();
    m_readOrder.clear();
    m_farms.clear();
    m_complete = false;
    m_total = 0;
    m_largest = 0;
    m_snapshot.reset();
    m_snapshot = m_conn.startSnapshot();
}

void HerdSource::readAhead(const std::function<bool()>& enough)
{
    if (m_complete)
        return;
    if (!m_inOrder || !m_farms.empty()) {
        count();
        return;
    }
    // The animals without a farm come first, as NULLs sort in the whole count.
    {
        db::Statement& st = m_conn.prepare(QStringLiteral("select count(*) from animal a where a.fazenda is null"));
        st.bind({});
        db::Cursor cur = st.open(*m_snapshot);
        const int n = cur.fetch() ? int(st.asInt64(0)) : 0;
        cur.close();
        if (n > 0) {
            m_farms.push_back({0, false, kWithoutFarm, n});
            if (enough())
                return;
        }
    }
    // Sorting the farms' names is quick; each count is evaluated only as its farm is read, and
    // walks that farm's animals through the farm index. Farms without animals are passed by.
    db::Statement& st = m_conn.prepare(QStringLiteral(
        "select f.id, f.nome, (select count(*) from animal a where a.fazenda = f.id) from fazenda f "
        "order by f.nome nulls first, f.id"));
    st.bind({});
    db::Cursor cur = st.open(*m_snapshot);
    while (cur.fetch()) {
        const int n = int(st.asInt64(2));
        if (n == 0)
            continue;
        m_farms.push_back({int(st.asInt64(0)), true, st.isNull(1) ? QString() : st.asString(1), n});
        if (enough()) {
            cur.close();
            return;
        }
    }
    cur.close();
    finish();
}

void HerdSource::count()
{
    if (m_complete)
        return;
    // Counted over the animals alone, then named: an animal whose farm is not stored is
    // counted too. "+ 0": a scan of the table and a sort; walking the farm index would read
    // the animals in its order, a page each.
    db::Statement& st = m_conn.prepare(QStringLiteral(
        "select c.fazenda, f.nome, c.n, f.id from (select a.fazenda + 0 as fazenda, count(*) as n from animal a group by 1) c "
        "left join fazenda f on f.id = c.fazenda order by f.nome nulls first, c.fazenda nulls first"));
    st.bind({});
    db::Cursor cur = st.open(*m_snapshot);
    std::vector<FarmHead> farms;
    while (cur.fetch()) {
        FarmHead h;
        h.hasFarm = !st.isNull(0);
        h.id = h.hasFarm ? int(st.asInt64(0)) : 0;
        h.count = int(st.asInt64(2));
        if (!h.hasFarm)
            h.name = kWithoutFarm;
        else if (st.isNull(3))
            h.name = QStringLiteral("(fazenda %1 não cadastrada)").arg(h.id);
        else if (!st.isNull(1))
            h.name = st.asString(1);
        farms.push_back(std::move(h));
    }
    cur.close();
    // The farms read ahead are the first ones here (one snapshot); the animals kept are
    // theirs by index, so anything else would let them go.
    const bool samePrefix = farms.size() >= m_farms.size()
        && std::equal(m_farms.begin(), m_farms.end(), farms.begin(), [](const FarmHead& a, const FarmHead& b) {
               return a.id == b.id && a.hasFarm == b.hasFarm && a.count == b.count;
           });
    if (!samePrefix) {
        m_animals.clear();
        m_readOrder.clear();
    }
    m_farms = std::move(farms);
    finish();
}

void HerdSource::finish()
{
    m_total = 0;
    m_largest = 0;
    for (const FarmHead& h : m_farms) {
        m_total += h.count;
        m_largest = std::max(m_largest, h.count);
    }
    m_complete = true;
}

const std::vector<HerdSource::Animal>& HerdSource::animalsOf(int farm)
{
    if (auto it = m_animals.find(farm); it != m_animals.end())
        return it->second;
    if (m_readOrder.size() >= kFarmsKept) {
        m_animals.erase(m_readOrder.front());
        m_readOrder.erase(m_readOrder.begin());
    }
    std::vector<Animal>& list = m_animals[farm];
    m_readOrder.push_back(farm);
    const FarmHead& h = m_farms[size_t(farm)];
    list.reserve(size_t(h.count));
    // "+ 0": the farm's own index finds the rows, a sort orders them, however many the table holds.
    db::Statement& st = m_conn.prepare(
        h.hasFarm ? QStringLiteral("select a.id, a.tag from animal a where a.fazenda = ? order by a.id + 0")
                  : QStringLiteral("select a.id, a.tag from animal a where a.fazenda is null order by a.id + 0"));
    st.bind(h.hasFarm ? std::vector<db::Value>{qint64(h.id)} : std::vector<db::Value>{});
    db::Cursor cur = st.open(*m_snapshot);
    while (cur.fetch())
        list.push_back({int(st.asInt64(0)), st.isNull(1) ? QString() : st.asString(1)});
    cur.close();
    return list;
}
