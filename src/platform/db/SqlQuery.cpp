#include "db/SqlQuery.h"
#include "db/Connection.h"
#include "db/DbError.h"

namespace db {

void SqlQuery::close()
{
    m_hasRow = false;
    m_result = nullptr;
}

void SqlQuery::open()
{
    close();
    const QString text = m_lines.size() == 1 ? m_lines.front() : sql();
    // A use begins an operation's talk with the database: a lost link is mended here.
    m_conn->ensureLink();
    if (!m_statement || text != m_statementSql || m_generation != m_conn->generation()) {
        m_statement = &m_conn->prepare(text);
        m_statementSql = text;
        m_generation = m_conn->generation();
    }
    Statement& st = *m_statement;
    st.bind(m_params);
    ++m_executions;
    if (!st.isSelect()) {
        execute(st);
        return;
    }
    if (!st.manyRows() && m_conn->params().isRemote()) {
        // The usual select of one row (a key, a count, a row by its key) in one round trip
        // instead of an open and a fetch. Not on the embedded engine: there is no trip to
        // save, and its check for a second row unwinds an exception inside the engine each
        // time, which costs more than the lookup itself.
        try {
            m_hasRow = st.fetchSingleton(m_conn->readTransaction());
            m_result = &st;
            if (m_hasRow)
                keepRow(st);
            return;
        } catch (const DbError& e) {
            if (e.code() != isc_sing_select_err)
                throw;
            // More rows: from now on this text runs with a cursor, whose first row is kept.
        }
    }
    Cursor cur = st.open(m_conn->readTransaction());
    m_result = &st;
    if (cur.fetch()) {
        keepRow(st);
        m_hasRow = true;
    }
    cur.close();
}

void SqlQuery::keepRow(const Statement& st)
{
    m_row.assign(size_t(st.columnCount()), Value());
    for (int c = 0; c < st.columnCount(); ++c) {
        if (st.isNull(c))
            continue;
        if (st.columnType(c) == ColumnType::Text)
            m_row[c] = st.asString(c);
        else
            m_row[c] = st.asInt64(c);
    }
}

void SqlQuery::execute(Statement& st)
{
    if (Transaction* tx = m_conn->inTransaction()) {
        st.execute(*tx);
        return;
    }
    // The shared reader is read-only: a write outside the explicit transaction has its own,
    // kept when the statement succeeds.
    auto own = m_conn->startTransaction();
    st.execute(*own);
    own->commit();
}

SqlQuery::FieldValue SqlQuery::fieldByName(const QString& name) const
{
    const int c = m_result ? m_result->columnIndex(name) : -1;
    if (c < 0)
        throw DbError(QStringLiteral("Campo '%1' não encontrado").arg(name).toStdString());
    return FieldValue(m_hasRow ? &m_row[size_t(c)] : nullptr, name);
}

bool SqlQuery::FieldValue::isNull() const
{
    return !m_v || std::holds_alternative<std::monostate>(*m_v);
}

qint64 SqlQuery::FieldValue::asLargeInt() const
{
    if (isNull())
        return 0;
    if (const qint64* n = std::get_if<qint64>(m_v))
        return *n;
    bool ok = false;
    const qint64 n = std::get<QString>(*m_v).trimmed().toLongLong(&ok);
    if (!ok)
        throw DbError(QStringLiteral("'%1' não é um valor inteiro válido").arg(std::get<QString>(*m_v)).toStdString());
    return n;
}

int SqlQuery::FieldValue::asInteger() const
{
    const qint64 n = asLargeInt();
    if (n < INT_MIN || n > INT_MAX)
        throw DbError(QStringLiteral("O valor %1 do campo '%2' excede o limite de um inteiro").arg(n).arg(m_name).toStdString());
    return int(n);
}

QString SqlQuery::FieldValue::asString() const
{
    if (isNull())
        return QString();
    if (const qint64* n = std::get_if<qint64>(m_v))
        return QString::number(*n);
    return std::get<QString>(*m_v);
}

} // namespace db
