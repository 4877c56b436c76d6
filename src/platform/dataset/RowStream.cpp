#include "dataset/RowStream.h"

#include "db/Connection.h"
#include "db/Transaction.h"

namespace ds {

RowStream::RowStream(db::Connection& conn, const QString& sql, const QString& countSql)
    : m_conn(conn), m_countSql(countSql)
{
    m_tx = m_conn.startSnapshot();
    m_statement = m_conn.ownStatement(sql, *m_tx);
    m_statement->bind({});
    m_cursor.emplace(m_statement->open(*m_tx));
}

RowStream::~RowStream()
{
    // The cursor goes before its statement, the statement before the transaction; a lost
    // link is no error here (the transaction's end takes care of itself).
    try {
        if (m_cursor)
            m_cursor->close();
    } catch (...) {
    }
    m_cursor.reset();
    m_statement.reset();
    m_tx.reset();
}

bool RowStream::next()
{
    if (m_done)
        return false;
    if (m_cursor->fetch())
        return true;
    finish();
    return false;
}

void RowStream::finish()
{
    m_done = true;
    m_cursor->close();
    m_cursor.reset();
    m_statement.reset();
    m_tx->commit();
}

qint64 RowStream::count()
{
    if (m_count)
        return *m_count;
    if (m_countSql.isEmpty() || m_done)
        return -1;
    const std::shared_ptr<db::Statement> held = m_conn.ownStatement(m_countSql, *m_tx);
    db::Statement& st = *held;
    st.bind({});
    db::Cursor c = st.open(*m_tx);
    qint64 n = -1;
    if (c.fetch() && !st.isNull(0))
        n = st.asInt64(0);
    c.close();
    m_count = n;
    return n;
}

} // namespace ds
