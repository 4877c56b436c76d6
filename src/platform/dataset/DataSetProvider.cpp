#include "dataset/DataSetProvider.h"
#include "dataset/ClientDataSet.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <optional>

namespace ds {

namespace {

QString insertSql(const QString& table, const std::vector<Field*>& cols)
{
    QStringList names, marks;
    for (Field* f : cols) {
        names << f->fieldName();
        marks << QStringLiteral("?");
    }
    return QStringLiteral("insert into %1 (%2) values (%3)").arg(table, names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
}

QString whereClause(const std::vector<Field*>& cols)
{
    QStringList terms;
    for (Field* f : cols)
        terms << QStringLiteral("%1 is not distinct from ?").arg(f->fieldName());
    return terms.join(QLatin1String(" and "));
}

QString updateSql(const QString& table, const std::vector<Field*>& cols)
{
    QStringList sets;
    for (Field* f : cols)
        sets << QStringLiteral("%1 = ?").arg(f->fieldName());
    return QStringLiteral("update %1 set %2 where %3").arg(table, sets.join(QLatin1String(", ")), whereClause(cols));
}

QString deleteSql(const QString& table, const std::vector<Field*>& cols)
{
    return QStringLiteral("delete from %1 where %2").arg(table, whereClause(cols));
}

db::Value toDb(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::monostate();
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return qint64(v.toLongLong());
}

void addValues(std::vector<db::Value>& out, const std::vector<Field*>& cols, const std::vector<QVariant>& values)
{
    for (Field* f : cols)
        out.push_back(toDb(values[size_t(f->index())]));
}

std::vector<Field*> writtenFields(const ClientDataSet& ds)
{
    std::vector<Field*> written;
    for (const auto& f : ds.fields())
        if (f->inUpdate())
            written.push_back(f.get());
    return written;
}

// Writes the changes of one apply in one transaction, each by the statement of its kind.
class ChangeWriter {
public:
    ChangeWriter(db::Connection& conn, db::Transaction& tx, const QString& table, std::vector<Field*> written,
                 DataSetProvider::RowCheck check)
        : m_conn(conn), m_tx(tx), m_check(std::move(check)), m_written(std::move(written)),
          m_texts{insertSql(table, m_written), updateSql(table, m_written), deleteSql(table, m_written)}
    {
    }

    // Why the database refused the change; nothing when it took it. A lost link is raised,
    // not a refusal.
    std::optional<db::DbError> write(const ClientDataSet::Change& c)
    {
        bindValues(c);
        // A row that another transaction held is reported as an update conflict once that
        // transaction ends, even when it changed nothing: asking again finds the row as
        // read, or not.
        for (int attempt = 0;; ++attempt) {
            try {
                if (m_check)
                    if (std::optional<db::DbError> why = m_check(m_tx, c))
                        return why;
                if (run(c.op))
                    return std::nullopt;
                return db::DbError("O registro não está mais como foi lido: outro usuário o alterou ou excluiu.");
            } catch (const db::DbError& e) {
                if (e.isConnectionLost())
                    throw;
                if (!e.isUpdateConflict() || attempt == 1)
                    return e;
            }
        }
    }

private:
    void bindValues(const ClientDataSet::Change& c)
    {
        m_params.clear();
        switch (c.op) {
        case ClientDataSet::Change::Insert:
            addValues(m_params, m_written, c.newValues);
            break;
        case ClientDataSet::Change::Modify:
            addValues(m_params, m_written, c.newValues);
            addValues(m_params, m_written, c.oldValues);
            break;
        case ClientDataSet::Change::Delete:
            addValues(m_params, m_written, c.oldValues);
            break;
        }
    }

    bool run(ClientDataSet::Change::Op op)
    {
        db::Statement*& st = m_statements[op];
        if (!st)
            st = &m_conn.prepare(m_texts[op]);
        st->bind(m_params);
        // An insert either stores its row or fails; updates and deletes must touch exactly
        // the row that was read.
        if (op == ClientDataSet::Change::Insert) {
            st->executeUncounted(m_tx);
            return true;
        }
        return st->execute(m_tx) == 1;
    }

    db::Connection& m_conn;
    db::Transaction& m_tx;
    DataSetProvider::RowCheck m_check;
    std::vector<Field*> m_written;
    QString m_texts[3];                                         // by Change::Op
    db::Statement* m_statements[3] = {nullptr, nullptr, nullptr};   // prepared when first needed
    std::vector<db::Value> m_params;
};

} // namespace

DataSetProvider::DataSetProvider(db::Connection* connection, QString name, QStringList sql, QString updateTable)
    : m_conn(connection), m_name(std::move(name)), m_sql(std::move(sql)), m_updateTable(std::move(updateTable))
{
}

void DataSetProvider::fetch(ClientDataSet& ds)
{
    db::Statement& st = m_conn->prepare(sql());
    st.bind({});
    db::Cursor cur = st.open(m_conn->readTransaction());
    ds.loadRows(st, [&] { return cur.fetch(); });
    cur.close();
}

std::unique_ptr<RowStream> DataSetProvider::openStream()
{
    return std::make_unique<RowStream>(*m_conn, sql(), m_countSql);
}

std::vector<ClientDataSet::Refusal> DataSetProvider::applyUpdates(ClientDataSet& ds, int maxErrors)
{
    // Inside the connection's explicit transaction the writes stand or fall with it.
    db::Transaction* open = m_conn->inTransaction();
    std::unique_ptr<db::Transaction> own = open ? nullptr : m_conn->startTransaction();
    ChangeWriter writer(*m_conn, open ? *open : *own, m_updateTable, writtenFields(ds),
                        m_beforeUpdateRecord ? m_beforeUpdateRecord() : DataSetProvider::RowCheck());

    std::vector<ClientDataSet::Refusal> refused;
    const auto tooMany = [&] { return maxErrors != -1 && refused.size() > size_t(maxErrors); };
    std::vector<quint32> writtenIds;
    for (quint32 id : ds.changeOrder()) {
        const ClientDataSet::Change& c = ds.change(id);
        if (std::optional<db::DbError> why = writer.write(c)) {
            refused.push_back({id, c, std::move(*why)});
            if (tooMany())
                break;
        } else {
            writtenIds.push_back(id);
        }
    }

    if (own && tooMany()) {
        own->rollback();
        return refused;
    }
    if (own)
        own->commit();
    ds.mergeChanges(writtenIds);
    return refused;
}

} // namespace ds
