#include "dataset/DataSetProvider.h"
#include "dataset/ClientDataSet.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <firebird/Interface.h>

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

int DataSetProvider::applyUpdates(ClientDataSet& ds, int maxErrors)
{
    std::vector<Field*> written;
    for (const auto& f : ds.fields())
        if (f->inUpdate())
            written.push_back(f.get());

    db::Transaction* open = m_conn->inTransaction();
    std::unique_ptr<db::Transaction> own;
    if (!open)
        own = m_conn->startTransaction();
    db::Transaction& tx = open ? *open : *own;

    // By Change::Op: insert, modify, delete.
    const QString texts[] = {insertSql(m_updateTable, written), updateSql(m_updateTable, written),
                             deleteSql(m_updateTable, written)};
    db::Statement* statements[] = {nullptr, nullptr, nullptr};   // prepared when first needed
    int errors = 0;
    std::vector<quint32> written_ids;
    const std::vector<quint32> order = ds.changeOrder();
    std::vector<db::Value> params;
    for (quint32 id : order) {
        const ClientDataSet::Change& c = ds.change(id);
        params.clear();
        switch (c.op) {
        case ClientDataSet::Change::Insert:
            addValues(params, written, c.newValues);
            break;
        case ClientDataSet::Change::Modify:
            addValues(params, written, c.newValues);
            addValues(params, written, c.oldValues);
            break;
        case ClientDataSet::Change::Delete:
            addValues(params, written, c.oldValues);
            break;
        }
        bool ok = false;
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                db::Statement*& st = statements[c.op];
                if (!st)
                    st = &m_conn->prepare(texts[c.op]);
                st->bind(params);
                // An insert either stores its row or fails; updates and deletes must touch
                // exactly the row that was read.
                if (c.op == ClientDataSet::Change::Insert) {
                    st->executeUncounted(tx);
                    ok = true;
                } else {
                    ok = st->execute(tx) == 1;
                }
                break;
            } catch (const db::DbError& e) {
                // A refused row is counted, not raised; a lost link is not a refused row.
                if (e.isConnectionLost())
                    throw;
                // A row that another transaction held is reported as an update conflict once
                // that transaction ends, even when it changed nothing: asking again finds the
                // row as read, or not.
                if (e.code() != isc_deadlock)
                    break;
            }
        }
        if (ok) {
            written_ids.push_back(id);
        } else {
            ++errors;
            if (maxErrors != -1 && errors > maxErrors)
                break;
        }
    }

    if (own) {
        if (maxErrors == -1 || errors <= maxErrors) {
            own->commit();
            ds.mergeChanges(written_ids);
        } else {
            own->rollback();
        }
    } else {
        ds.mergeChanges(written_ids);
    }
    return errors;
}

} // namespace ds
