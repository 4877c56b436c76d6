#include "reports/HerdSource.h"

#include "db/Connection.h"

#include <algorithm>

namespace {
// Farms whose animals are kept at once: a page seldom spans more.
constexpr size_t kFarmsKept = 4;
} // namespace

HerdSource::HerdSource(db::Connection& conn) : m_conn(conn) {}

HerdSource::~HerdSource() = default;

void HerdSource::load()
{
    m_animals.clear();
    m_readOrder.clear();
    m_farms.clear();
    m_total = 0;
    m_largest = 0;
    m_snapshot.reset();
    m_snapshot = m_conn.startSnapshot();
    // Counted over the animals alone, then named: an animal whose farm is not stored is counted too.
    db::Statement& st = m_conn.prepare(QStringLiteral(
        "select c.fazenda, f.nome, c.n from (select a.fazenda, count(*) as n from animal a group by a.fazenda) c "
        "left join fazenda f on f.id = c.fazenda order by f.nome, c.fazenda"));
    st.bind({});
    db::Cursor cur = st.open(*m_snapshot);
    while (cur.fetch()) {
        FarmHead h;
        h.hasFarm = !st.isNull(0);
        h.id = h.hasFarm ? int(st.asInt64(0)) : 0;
        h.count = int(st.asInt64(2));
        if (!h.hasFarm)
            h.name = QStringLiteral("(animais sem fazenda)");
        else if (st.isNull(1))
            h.name = QStringLiteral("(fazenda %1 não cadastrada)").arg(h.id);
        else
            h.name = st.asString(1);
        m_total += h.count;
        m_largest = std::max(m_largest, h.count);
        m_farms.push_back(std::move(h));
    }
    cur.close();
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
