#include "db/SqlQuery.h"
#include "db/Connection.h"
#include "db/DbError.h"

namespace db {

void SqlQuery::close()
{
    m_open = false;
    m_row.reset();
    m_columns.clear();
}

void SqlQuery::open()
{
    close();
    Statement& st = m_conn->prepare(sql());
    st.bind(m_params);
    ++m_executions;
    if (!st.isSelect()) {
        st.execute(m_conn->readTransaction());
        m_open = true;
        return;
    }
    Cursor cur = st.open(m_conn->readTransaction());
    for (int c = 0; c < st.columnCount(); ++c)
        m_columns << st.columnName(c);
    if (cur.fetch()) {
        std::vector<Value> row(size_t(st.columnCount()));
        for (int c = 0; c < st.columnCount(); ++c) {
            if (st.isNull(c))
                continue;
            if (st.columnType(c) == ColumnType::Text)
                row[c] = st.asString(c);
            else
                row[c] = st.asInt64(c);
        }
        m_row = std::move(row);
    }
    cur.close();
    m_open = true;
}

SqlQuery::FieldValue SqlQuery::fieldByName(const QString& name) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].compare(name, Qt::CaseInsensitive) == 0)
            return FieldValue(m_row ? &(*m_row)[c] : nullptr, name);
    throw DbError(QStringLiteral("Campo '%1' não encontrado").arg(name).toStdString());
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
