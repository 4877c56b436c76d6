#include "dataset/DataSetProvider.h"
#include "dataset/ClientDataSet.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <algorithm>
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

// Inserts of up to `rows` rows in one statement, so that they cost one round trip to a
// server; the first parameter says how many of them are used. Each parameter takes its
// column's own type, so the block converts as the insert would. One size serves every
// batch, prepared once.
QString insertBlockSql(const QString& table, const std::vector<Field*>& cols, int rows)
{
    QStringList names, params{QStringLiteral("n integer = ?")}, inserts;
    for (Field* f : cols)
        names << f->fieldName();
    const QString columns = names.join(QLatin1String(", "));
    for (int r = 0; r < rows; ++r) {
        QStringList marks;
        for (size_t c = 0; c < cols.size(); ++c) {
            const QString p = QStringLiteral("p%1_%2").arg(r).arg(c);
            params << QStringLiteral("%1 type of column %2.%3 = ?").arg(p, table, cols[c]->fieldName());
            marks << QLatin1Char(':') + p;
        }
        inserts << QStringLiteral("if (n > %1) then insert into %2 (%3) values (%4);")
                       .arg(r)
                       .arg(table, columns, marks.join(QLatin1String(", ")));
    }
    return QStringLiteral("execute block (%1) as begin %2 end").arg(params.join(QLatin1String(", ")), inserts.join(QLatin1Char(' ')));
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

// Runs `attempt` and answers why the database refused; nothing when it took the change. A
// row that another transaction held is reported as an update conflict once that transaction
// ends, even when it changed nothing: asking again finds the row as read, or not. A lost
// link, or a file that cannot be written, is raised, not a refusal.
template <class Attempt>
std::optional<db::DbError> onceMoreOnConflict(Attempt attempt)
{
    for (int n = 0;; ++n) {
        try {
            return attempt(n);
        } catch (const db::DbError& e) {
            if (e.isConnectionLost() || e.isStorageFault())
                throw;
            if (!e.isUpdateConflict() || n == 1)
                return e;
        }
    }
}

// Writes the changes of one apply in one transaction, each by the statement of its kind.
class ChangeWriter {
public:
    ChangeWriter(db::Connection& conn, db::Transaction& tx, const QString& table, std::vector<Field*> written,
                 DataSetProvider::RowCheck check)
        : m_conn(conn), m_tx(tx), m_check(std::move(check)), m_table(table), m_written(std::move(written)),
          m_texts{insertSql(table, m_written), updateSql(table, m_written), deleteSql(table, m_written)}
    {
    }

    // The check's reason to refuse the change, if any.
    std::optional<db::DbError> check(const ClientDataSet::Change& c)
    {
        return m_check ? m_check(m_tx, c) : std::nullopt;
    }

    // The same for a new row checked ahead of its block, met as the row's own write would
    // meet it.
    std::optional<db::DbError> checkAhead(const ClientDataSet::Change& c)
    {
        return onceMoreOnConflict([&](int) { return check(c); });
    }

    // Why the database refused the change; nothing when it took it. A lost link is raised,
    // not a refusal. `checked`: the check has passed it already.
    std::optional<db::DbError> write(const ClientDataSet::Change& c, bool checked = false)
    {
        bindValues(c);
        return onceMoreOnConflict([&](int attempt) -> std::optional<db::DbError> {
            if (!checked || attempt > 0)
                if (std::optional<db::DbError> why = check(c))
                    return why;
            if (run(c.op))
                return std::nullopt;
            return db::DbError("O registro não está mais como foi lido: outro usuário o alterou ou excluiu.");
        });
    }

    // The most rows one insert block takes, within the engine's limits on a statement's
    // parameters.
    int blockRows() const { return std::max(1, std::min(32, 512 / int(std::max<size_t>(1, m_written.size())))); }

    // Stores the inserts in one statement; false when the database refused it, and then
    // none of them is stored.
    bool insertBlock(const std::vector<const ClientDataSet::Change*>& rows)
    {
        if (!m_block)
            m_block = &m_conn.prepare(insertBlockSql(m_table, m_written, blockRows()));
        m_params.clear();
        m_params.push_back(qint64(rows.size()));
        for (const ClientDataSet::Change* c : rows)
            addValues(m_params, m_written, c->newValues);
        m_params.resize(1 + size_t(blockRows()) * m_written.size());   // the rows not used: NULL
        m_block->bind(m_params);
        try {
            m_block->executeUncounted(m_tx);
            return true;
        } catch (const db::DbError& e) {
            if (e.isConnectionLost() || e.isStorageFault())
                throw;
            return false;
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
    QString m_table;
    std::vector<Field*> m_written;
    QString m_texts[3];                                         // by Change::Op
    db::Statement* m_statements[3] = {nullptr, nullptr, nullptr};   // prepared when first needed
    db::Statement* m_block = nullptr;                           // the insert block, when first needed
    std::vector<db::Value> m_params;
};

} // namespace

DataSetProvider::DataSetProvider(db::Connection* connection, QString name, QStringList sql, QString updateTable)
    : m_conn(connection), m_name(std::move(name)), m_sql(std::move(sql)), m_updateTable(std::move(updateTable))
{
}

void DataSetProvider::fetch(ClientDataSet& ds)
{
    m_conn->verifyLink();   // a list read afresh is an operator's action
    db::Statement& st = m_conn->prepare(sql());
    st.bind({});
    db::Cursor cur = st.open(m_conn->readTransaction());
    ds.loadRows(st, [&] { return cur.fetch(); });
    cur.close();
}

std::unique_ptr<RowStream> DataSetProvider::openStream()
{
    m_conn->verifyLink();
    return std::make_unique<RowStream>(*m_conn, sql(), m_countSql ? m_countSql() : QString());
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
    const auto refuse = [&](quint32 id, const ClientDataSet::Change& c, db::DbError why) {
        refused.push_back({id, c, std::move(why)});
    };
    // Inserts in a row are checked one by one and stored in blocks; a block the database
    // refuses is stored again row by row, so that each refusal has its own row and reason.
    std::vector<quint32> pending;
    const auto flush = [&] {
        size_t at = 0;
        while (at < pending.size() && !tooMany()) {
            const size_t n = std::min(size_t(writer.blockRows()), pending.size() - at);
            std::vector<const ClientDataSet::Change*> rows;
            for (size_t i = at; i < at + n; ++i)
                rows.push_back(&ds.change(pending[i]));
            if (n > 1 && writer.insertBlock(rows)) {
                writtenIds.insert(writtenIds.end(), pending.begin() + qsizetype(at), pending.begin() + qsizetype(at + n));
            } else {
                for (size_t i = at; i < at + n && !tooMany(); ++i) {
                    if (std::optional<db::DbError> why = writer.write(*rows[i - at], true))
                        refuse(pending[i], *rows[i - at], std::move(*why));
                    else
                        writtenIds.push_back(pending[i]);
                }
            }
            at += n;
        }
        pending.clear();
    };
    for (quint32 id : ds.changeOrder()) {
        const ClientDataSet::Change& c = ds.change(id);
        if (c.op == ClientDataSet::Change::Insert) {
            std::optional<db::DbError> why = writer.checkAhead(c);
            if (!why) {
                pending.push_back(id);
                if (pending.size() == size_t(writer.blockRows()))
                    flush();
                continue;
            }
            flush();   // the rows before it are written first, as they come first
            if (!tooMany())
                refuse(id, c, std::move(*why));
        } else {
            flush();
            if (tooMany())
                break;
            if (std::optional<db::DbError> why = writer.write(c))
                refuse(id, c, std::move(*why));
            else
                writtenIds.push_back(id);
        }
        if (tooMany())
            break;
    }
    flush();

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
