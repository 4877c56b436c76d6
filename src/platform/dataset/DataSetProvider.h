// A provider: fetches a client dataset's rows with its select, and writes the dataset's
// pending changes to one table. Rows to change or delete are found by all written columns
// as they were read (IS NOT DISTINCT FROM, so NULLs match); a row that no longer holds
// them is left alone and refused, as is a row the database refuses, and each refusal
// keeps its reason. A check set as BeforeUpdateRecord runs before each write, in the same
// transaction, and may refuse the row as the database would. New rows that follow one
// another are checked one by one and then inserted a block at a time. Inside the
// connection's explicit transaction it writes there and ends nothing; otherwise it runs
// its own transaction.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "dataset/ClientDataSet.h"
#include "dataset/RowStream.h"

namespace db { class Connection; class DbError; class Transaction; }

namespace ds {

class DataSetProvider {
public:
    // Looks at one pending change before it is written; a reason refuses it. An update
    // conflict it raises is met as one of the write's own: the change is tried once more.
    using RowCheck = std::function<std::optional<db::DbError>(db::Transaction&, const ClientDataSet::Change&)>;
    // Makes the check for one apply, so that it may remember what it did in that transaction.
    using RowCheckFactory = std::function<RowCheck()>;

    // sql: the select whose rows the dataset holds; updateTable: the table written.
    DataSetProvider(db::Connection* connection, QString name, QStringList sql, QString updateTable);

    const QString& name() const { return m_name; }
    QString sql() const { return m_sql.join(QLatin1Char('\n')); }
    const QString& updateTable() const { return m_updateTable; }
    db::Connection* connection() const { return m_conn; }

    void setBeforeUpdateRecord(RowCheckFactory factory) { m_beforeUpdateRecord = std::move(factory); }
    // A statement that answers how many rows the select gives, cheaper than reading them;
    // made as each fetch begins, so it may depend on what is learnt of the database.
    void setCountSql(std::function<QString()> sql) { m_countSql = std::move(sql); }

    void fetch(ClientDataSet& ds);
    // The select's rows, to be read a few at a time.
    std::unique_ptr<RowStream> openStream();
    // Writes the pending changes in their order; answers the rows refused, with why.
    // Written rows leave the change log when their writes are kept; refused rows stay.
    // Stops after maxErrors + 1 refusals (never with -1).
    std::vector<ClientDataSet::Refusal> applyUpdates(ClientDataSet& ds, int maxErrors);

private:
    db::Connection* m_conn;
    QString m_name;
    QStringList m_sql;
    QString m_updateTable;
    RowCheckFactory m_beforeUpdateRecord;
    std::function<QString()> m_countSql;
};

} // namespace ds
