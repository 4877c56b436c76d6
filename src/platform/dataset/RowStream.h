// One fetch of a select's rows, read a few at a time: a prepared statement of its own while
// it reads (so other cursors on the same text stay free; the connection keeps it for the
// next fetch) and its own read-only snapshot transaction, held with
// the cursor until the last row. Rows read late agree with rows read early, and with the
// count, which runs in the same snapshot.
#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "db/Statement.h"

namespace db { class Connection; class Transaction; }

namespace ds {

// A step of reading rows from the event loop, in ms: short enough that the window never
// seems to pause.
constexpr int kReadSliceMs = 12;

class RowStream {
public:
    // countSql: a statement whose one value is the number of rows the select gives; may be
    // empty.
    RowStream(db::Connection& conn, const QString& sql, const QString& countSql);
    ~RowStream();   // closes the cursor and ends the transaction
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    // The row read by next(), in the statement's buffer.
    const db::Statement& row() const { return *m_statement; }
    // Reads the next row; false after the last, when the transaction has been committed.
    bool next();
    bool done() const { return m_done; }
    // How many rows the select gives in all, by the count statement (run once); -1 without one.
    qint64 count();
    // Whether count() answers without asking the database.
    bool countKnown() const { return m_count.has_value() || m_countSql.isEmpty() || m_done; }

private:
    void finish();

    db::Connection& m_conn;
    QString m_countSql;
    std::unique_ptr<db::Transaction> m_tx;
    std::shared_ptr<db::Statement> m_statement;
    std::optional<db::Cursor> m_cursor;
    std::optional<qint64> m_count;
    bool m_done = false;
};

} // namespace ds
