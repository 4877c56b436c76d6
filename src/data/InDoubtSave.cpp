#include "data/InDoubtSave.h"

#include "db/Connection.h"
#include "db/Transaction.h"

#include <QStringList>
#include <algorithm>
#include <unordered_map>

namespace {
// How long the check waits for a commit still at work before it says it cannot tell.
constexpr int kSettleSeconds = 30;
}

InDoubtSave::InDoubtSave(QString table, QStringList columns, std::vector<Row> rows)
    : m_table(std::move(table)), m_columns(std::move(columns)), m_rows(std::move(rows))
{
}

bool InDoubtSave::stored(db::Connection& conn) const
{
    if (m_rows.empty())
        return true;
    const auto [lo, hi] = std::minmax_element(m_rows.begin(), m_rows.end(),
                                              [](const Row& a, const Row& b) { return a.key < b.key; });
    std::unordered_map<int, const Row*> byKey;
    for (const Row& r : m_rows)
        byKey.emplace(r.key, &r);

    const QString sql = QStringLiteral("select id, %1 from %2 where id between ? and ?")
                            .arg(m_columns.join(QStringLiteral(", ")), m_table);
    std::unique_ptr<db::Transaction> tx = conn.startSettledReader(kSettleSeconds);
    db::Statement& st = conn.prepare(sql);
    st.bind({qint64(lo->key), qint64(hi->key)});
    db::Cursor cur = st.open(*tx);
    size_t same = 0;
    while (cur.fetch()) {
        const auto it = byKey.find(int(st.asInt64(0)));
        if (it == byKey.end())
            continue;
        bool equal = true;
        for (int c = 0; c < int(m_columns.size()) && equal; ++c) {
            const QVariant& sent = it->second->values[size_t(c)];
            if (st.isNull(c + 1))
                equal = sent.isNull();
            else if (st.columnType(c + 1) == db::ColumnType::Text)
                equal = !sent.isNull() && st.asString(c + 1) == sent.toString();
            else
                equal = !sent.isNull() && st.asInt64(c + 1) == sent.toLongLong();
        }
        if (equal)
            ++same;
    }
    cur.close();
    tx->commit();
    // Rows under these keys that are not as sent are another client's: after a server's
    // crash its generator may hand out keys again. Ours were stored all or none.
    return same == m_rows.size();
}
