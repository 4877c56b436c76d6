// The scratch query: one statement at a time, its text set line by line, its values bound
// as parameters, the first row of its result kept and read by column name. A statement
// that is not a select runs in the explicit transaction when one is open, else in a
// transaction of its own committed at once.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "db/Value.h"

namespace db {

class Connection;
class Statement;

class SqlQuery {
public:
    // A column of the row read, converted on demand.
    class FieldValue {
    public:
        FieldValue(const Value* v, QString name) : m_v(v), m_name(std::move(name)) {}
        qint64 asLargeInt() const;
        int asInteger() const;
        QString asString() const;
        bool isNull() const;
    private:
        const Value* m_v;
        QString m_name;
    };

    explicit SqlQuery(Connection* connection) : m_conn(connection) {}

    void close();
    void clear() { m_lines.clear(); m_params.clear(); }
    void add(const QString& line) { m_lines << line; }
    QString sql() const { return m_lines.join(QLatin1Char('\n')); }
    const QStringList& lines() const { return m_lines; }
    void addParam(Value v) { m_params.push_back(std::move(v)); }

    // Runs the statement and keeps its first row; the server cursor is freed at once.
    void open();
    bool isEmpty() const { return !m_hasRow; }
    // The column of the first row; the name is matched without regard to case.
    FieldValue fieldByName(const QString& name) const;

    // How many statements were sent so far (used to see that a cleared field sends none).
    quint64 executions() const { return m_executions; }

private:
    void execute(Statement& st);
    void keepRow(const Statement& st);

    Connection* m_conn;
    QStringList m_lines;
    std::vector<Value> m_params;
    // The statement of the last text opened: the same lookup repeated skips the cache search.
    Statement* m_statement = nullptr;
    QString m_statementSql;
    unsigned m_generation = 0;   // of the connection's attachment that prepared it
    const Statement* m_result = nullptr;   // whose columns the row has; none when closed
    std::vector<Value> m_row;
    bool m_hasRow = false;
    quint64 m_executions = 0;
};

} // namespace db
