// A prepared statement with its parameter and row buffers, and the cursor over its rows.
// Values are bound in order; rows are read in place from the message buffer. The one row
// buffer is why a statement has at most one open cursor: a second is refused.
#pragma once

#include <QString>
#include <string_view>
#include <vector>

#include "db/FbApi.h"
#include "db/Value.h"

namespace db {

class Transaction;
class Cursor;

enum class ColumnType { Integer, BigInt, Text, Other };

class Statement {
public:
    Statement(Firebird::IAttachment* att, Firebird::ITransaction* tra, const QString& sql);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    const QString& sql() const { return m_sql; }
    bool isSelect() const { return m_isSelect; }

    void bind(const std::vector<Value>& params);
    // Opens a cursor over the rows; throws std::logic_error while another one is open.
    Cursor open(Transaction& tx);
    bool hasOpenCursor() const { return m_cursorOpen; }
    // Runs a statement that returns no rows; answers the number of rows it touched.
    unsigned long long execute(Transaction& tx);
    // The same without asking the engine how many rows were touched (an INSERT ... VALUES
    // that succeeds stores exactly one).
    void executeUncounted(Transaction& tx);
    // Runs a select for its one row in a single round trip, the row read into the buffer as
    // a cursor's would be; false when it has no row. A select that yields more than one row
    // raises a DbError coded isc_sing_select_err, and manyRows() says so from then on.
    bool fetchSingleton(Transaction& tx);
    bool manyRows() const { return m_manyRows; }

    int columnCount() const { return int(m_out.size()); }
    ColumnType columnType(int c) const { return m_out[c].kind; }
    // Index of a column by name, without regard to case; -1 when absent.
    int columnIndex(QStringView name) const;

    // The current row of the open cursor.
    bool isNull(int c) const { return *reinterpret_cast<const short*>(m_outBuf.data() + m_out[c].nullOffset) != 0; }
    qint64 asInt64(int c) const;
    std::string_view utf8(int c) const;
    QString asString(int c) const;

private:
    struct Column {
        QString name;
        unsigned type = 0;
        int scale = 0;
        unsigned length = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
        ColumnType kind = ColumnType::Other;
    };
    static std::vector<Column> describe(Firebird::IMessageMetadata* meta);

    QString m_sql;
    fb::Ref<Firebird::IStatement> m_stmt;
    fb::Ref<Firebird::IMessageMetadata> m_inMeta;
    fb::Ref<Firebird::IMessageMetadata> m_outMeta;
    std::vector<Column> m_in;
    std::vector<Column> m_out;
    std::vector<unsigned char> m_inBuf;
    std::vector<unsigned char> m_outBuf;
    bool m_isSelect = false;
    bool m_cursorOpen = false;
    bool m_manyRows = false;

    friend class Cursor;
};

// Rows of one execution of a select. Closing (or destroying) it frees the server cursor.
class Cursor {
public:
    Cursor(Statement* st, Firebird::IResultSet* rs) : m_st(st), m_rs(rs) {}
    Cursor(Cursor&&) noexcept = default;
    ~Cursor();

    // Reads the next row into the statement's buffer; false after the last.
    bool fetch();
    void close();
    const Statement& row() const { return *m_st; }

private:
    Statement* m_st;
    fb::Ref<Firebird::IResultSet> m_rs;
};

} // namespace db
