// One attachment to a Firebird database: the embedded engine for a local path, a server
// for host:/path. Statements are prepared once per text and reused. While an explicit
// transaction is open (BeginTransaction) every statement runs in it; otherwise reads run
// in a read-only read-committed transaction and writers start their own.
#pragma once

#include <QHashFunctions>   // std::hash of QString
#include <QString>
#include <QStringList>
#include <memory>
#include <unordered_map>
#include <vector>

#include "db/FbApi.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/Value.h"

namespace db {

struct ConnectParams {
    QString database;   // absolute local path, or host:/path, host/port:/path
    QString user;
    QString password;
    QString charset = QStringLiteral("UTF8");

    bool isRemote() const;
};

class Connection {
public:
    static std::unique_ptr<Connection> attach(const ConnectParams& params);
    // Creates the database file and runs a script of ';'-terminated statements in it.
    static void createDatabase(const ConnectParams& params, const QString& script);
    // Drops the database; refused while any other attachment holds it.
    static void dropDatabase(const ConnectParams& params);

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // A read-committed, record-version, wait-on-locks transaction of the caller's own.
    std::unique_ptr<Transaction> startTransaction();
    // A read-only snapshot (concurrency) transaction: every read in it sees the database as
    // it was when it began, so rows read late agree with rows read early and with a count.
    std::unique_ptr<Transaction> startSnapshot();

    // The explicit transaction: until it ends every statement on the connection runs in it.
    // Tables reserved for protected write are written by no other transaction until it ends:
    // it waits at its start for those that write them, and they wait for it.
    std::unique_ptr<Transaction> BeginTransaction(const QStringList& protectedWrite = {});
    void CommitFreeAndNil(std::unique_ptr<Transaction>& tx);
    void RollbackFreeAndNil(std::unique_ptr<Transaction>& tx);
    Transaction* inTransaction() const { return m_explicit; }

    // The transaction a read runs in: the explicit one when open, else the shared reader.
    Transaction& readTransaction();

    // The prepared statement for a text, prepared on first use; the connection owns it.
    Statement& prepare(const QString& sql);
    // A prepared statement for a text that no one else holds, apart from prepare()'s, so
    // that its cursor meets no other; prepared in `tx` when none is free. When its holders
    // let it go it serves the next caller, prepared already.
    std::shared_ptr<Statement> ownStatement(const QString& sql, Transaction& tx);

    // Binds and opens a select in the read transaction.
    Cursor select(const QString& sql, const std::vector<Value>& params = {});
    // Binds and runs a statement in the given transaction; answers the rows it touched.
    unsigned long long execute(const QString& sql, const std::vector<Value>& params, Transaction& tx);

    // From another thread: the statement running on this attachment stops with an error.
    void cancelRunning() noexcept;

    Firebird::IAttachment* raw() const { return m_att.get(); }
    // The database as it was named when attached (a path, or host:/path).
    const QString& databaseName() const { return m_params.database; }
    // What it was attached with, for a second attachment of the same login.
    const ConnectParams& params() const { return m_params; }

private:
    Connection(Firebird::IAttachment* att, ConnectParams params) : m_att(att), m_params(std::move(params)) {}
    friend class Transaction;
    void forgetTransaction(Transaction* tx);
    std::unique_ptr<Transaction> start(bool readOnly, const QStringList& protectedWrite = {}, bool snapshot = false);

    fb::Ref<Firebird::IAttachment> m_att;
    ConnectParams m_params;
    std::unique_ptr<Transaction> m_reader;
    Transaction* m_explicit = nullptr;
    std::unordered_map<QString, std::unique_ptr<Statement>> m_statements;   // by text
    std::unordered_map<QString, std::vector<std::shared_ptr<Statement>>> m_own;   // by text
};

} // namespace db
