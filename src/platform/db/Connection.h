// One attachment to a Firebird database: the embedded engine for a local path, a server
// for host:/path. Statements are prepared once per text and reused. While an explicit
// transaction is open (BeginTransaction) every statement runs in it; otherwise reads run
// in a read-only read-committed transaction and writers start their own.
//
// A lost link (server gone, network down) is mended between operations: the next statement
// prepared or transaction begun outside an explicit transaction finds out whether this
// attachment still answers and, when it does not, attaches again with the same database and
// login. What was
// bound to the dead attachment is let go but kept alive until the connection goes, so that
// a holder up the stack fails on its next use instead of running on the new attachment.
#pragma once

#include <QHashFunctions>   // std::hash of QString
#include <QString>
#include <QStringList>
#include <functional>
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
    // A read-committed transaction whose reads wait (up to `lockTimeoutSeconds`) for a row
    // another transaction is still writing, instead of passing it by: what it reads was
    // settled, committed or rolled back.
    std::unique_ptr<Transaction> startSettledReader(int lockTimeoutSeconds);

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
    // ---- the link
    // Whether a lost link was reported in this process since this connection last made
    // sure of its own (a cheap test: no round trip).
    bool linkInDoubt() const;
    // Whether the database answers on this attachment (one round trip).
    bool alive();
    // Outside an explicit transaction, when the link is in doubt and does not answer:
    // attaches again (with `fresh` when given: an attachment to the same database made
    // elsewhere). Throws the attach's error when the database cannot be reached yet; the
    // link stays in doubt for the next try.
    void ensureLink(std::unique_ptr<Connection> fresh = {});
    // At the start of an operator's action, outside an explicit transaction: asks whether
    // the database answers (one round trip) and, when it does not, attaches again; throws
    // as ensureLink. A server restarted while nobody talked to it is noticed here.
    void verifyLink();
    // Attaches again at once, letting go of everything bound to the current attachment.
    void reattach(std::unique_ptr<Connection> fresh = {});
    // Counts the attachments this connection has had: a holder of a statement prepared on
    // an earlier one prepares it again.
    unsigned generation() const { return m_generation; }
    // Called after each reattach, on the thread that reattached.
    std::function<void()> onReattached;

    Firebird::IAttachment* raw() const { return m_att.get(); }
    // The database as it was named when attached (a path, or host:/path).
    const QString& databaseName() const { return m_params.database; }
    // What it was attached with, for a second attachment of the same login.
    const ConnectParams& params() const { return m_params; }

private:
    Connection(Firebird::IAttachment* att, ConnectParams params);
    friend class Transaction;
    void forgetTransaction(Transaction* tx);
    enum class Reads { RecordVersion, Snapshot, Settled };
    std::unique_ptr<Transaction> start(bool readOnly, const QStringList& protectedWrite = {},
                                       Reads reads = Reads::RecordVersion, int lockTimeoutSeconds = 0);

    // What an earlier attachment left: kept until the connection goes (see above).
    struct Retired {
        fb::Ref<Firebird::IAttachment> att;
        std::unique_ptr<Transaction> reader;
        std::unordered_map<QString, std::unique_ptr<Statement>> statements;
        std::unordered_map<QString, std::vector<std::shared_ptr<Statement>>> own;
    };

    fb::Ref<Firebird::IAttachment> m_att;
    QString m_database;
    ConnectParams m_params;
    unsigned long long m_lostLinksSeen = 0;
    unsigned m_generation = 0;
    std::vector<Retired> m_retired;
    std::unique_ptr<Transaction> m_reader;
    Transaction* m_explicit = nullptr;
    std::unordered_map<QString, std::unique_ptr<Statement>> m_statements;   // by text
    std::unordered_map<QString, std::vector<std::shared_ptr<Statement>>> m_own;   // by text
};

} // namespace db
