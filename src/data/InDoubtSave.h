// A save whose commit went unanswered because the link to the database was lost: the
// commit may or may not have happened. It keeps what the save would have stored, under the
// keys drawn before the commit, so that once attached again the database itself says
// which: every row there as it was sent, or none of them (a rolled-back save leaves no
// row, and keys are never drawn twice).
#pragma once

#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace db { class Connection; }

class InDoubtSave {
public:
    // A row as sent: its key and its written columns other than the key, in order.
    struct Row {
        int key = 0;
        std::vector<QVariant> values;
    };

    // `columns`: the written columns other than ID, as named in `table`.
    InDoubtSave(QString table, QStringList columns, std::vector<Row> rows);

    const QString& table() const { return m_table; }
    const std::vector<Row>& rows() const { return m_rows; }

    // Whether every row is stored as sent. Waits for a commit still at work on the server.
    // Throws the database's error, a lost link's too, when it cannot be asked yet.
    bool stored(db::Connection& conn) const;

private:
    QString m_table;
    QStringList m_columns;
    std::vector<Row> m_rows;
};
