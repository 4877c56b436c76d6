// A fresh Quorvel database for one test: embedded in a temporary folder, or on the loopback
// server when one runs (QUORVEL_TEST_SERVER), with isql-fb at hand as a third-party client.
#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "db/Connection.h"

class TestDb {
public:
    enum class Where { Embedded, Server };
    explicit TestDb(Where where = Where::Embedded, const QString& schema = QString());

    bool isValid() const { return m_valid; }
    const db::ConnectParams& params() const { return m_params; }
    QString path() const { return m_params.database; }
    QString folder() const { return m_dir.path(); }
    std::unique_ptr<db::Connection> connect() const { return db::Connection::attach(m_params); }

    // Runs SQL through isql-fb on this database; answers its output (and errors).
    QString isql(const QString& sql) const;
    // The first value of a one-row query, read through isql-fb, trimmed.
    QString scalar(const QString& sql) const;
    // Waits until the generator has drawn past `value`, watched through an attachment of its
    // own: an isql-fb call per look can take longer than another process's whole save on a
    // busy machine. False when `ms` run out first.
    bool waitForGenerator(const QString& generator, qint64 value, int ms = 60000) const;

    static QString schema();
    // The loopback server's address ("127.0.0.1/3051"), or empty when no server runs.
    static QString serverAddress();

private:
    QTemporaryDir m_dir;
    db::ConnectParams m_params;
    bool m_valid = false;
};

// Why a test that needs the loopback server is skipped.
inline constexpr char kNoServerSkip[] = "no loopback Firebird server: set QUORVEL_TEST_SERVER (./test.sh starts one)";

// The base of a test class that runs on both kinds of database, one after the other.
class TestOnBothDatabases : public QObject {
public:
    explicit TestOnBothDatabases(TestDb::Where where) : m_where(where) {}

protected:
    const TestDb::Where m_where;
};

// A test class run twice from main(), after the application object: on an embedded database,
// then on the loopback server (where its tests skip when no server runs).
template <class Test>
int execEmbeddedThenServer(int argc, char** argv)
{
    Test embedded(TestDb::Where::Embedded);
    int rc = QTest::qExec(&embedded, argc, argv);
    Test server(TestDb::Where::Server);
    rc |= QTest::qExec(&server, argc, argv);
    return rc;
}

// Another client's uncommitted animal under `key` (on farm 1): a batch save that reaches that
// key waits for it in the engine, its keys drawn, until the holder ends, so that a test can
// cut the save off there for certain.
struct KeyHolder {
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::Transaction> tx;
    KeyHolder(const TestDb& db, qint64 key) : conn(db.connect()), tx(conn->BeginTransaction())
    {
        conn->execute(QStringLiteral("insert into animal (id, tag, fazenda) values (?, 'held', 1)"), {key}, *tx);
    }
};
