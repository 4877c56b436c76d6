/*
 * Builds the parameter blocks for attachments and transactions, and runs statements on the
 * attachment in m_att. A read goes from select() through prepare() into the transaction that
 * readTransaction() picks; a writer passes its own to execute(). Before either, ensureLink()
 * compares the process's count of lost links with the one last seen here and pings only when they
 * differ. When the ping fails, reattach() moves what hung on the old attachment into m_retired and
 * empties the caches, so that statements are prepared anew.
 */
#include "db/Connection.h"

#include <QRegularExpression>

using namespace Firebird;

namespace db {

namespace {

// A server that does not answer is reported after this long, not after the client's 180 s.
constexpr int kConnectTimeoutSeconds = 15;

// Only a leading slash makes a path local: /data/a.fdb is, while srv:/data/a.fdb and even a
// relative data/a.fdb count as remote.
bool isLocalPath(const QString& database)
{
    return database.startsWith(QLatin1Char('/'));
}

std::vector<unsigned char> buildDpb(const ConnectParams& p, bool create)
{
    return fb::guard([&](fb::Status& st) {
        fb::Disposable<IXpbBuilder> dpb(fb::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
        if (!p.user.isEmpty())
            dpb->insertString(&st, isc_dpb_user_name, p.user.toUtf8().constData());
        if (!p.password.isEmpty())
            dpb->insertString(&st, isc_dpb_password, p.password.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_lc_ctype, p.charset.toUtf8().constData());
        dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
        // A local path always means the embedded engine, never a local server by surprise.
        if (!p.isRemote())
            dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
        else
            dpb->insertInt(&st, isc_dpb_connect_timeout, kConnectTimeoutSeconds);
        // These two describe a new file, so a plain attach leaves them out.
        if (create) {
            dpb->insertString(&st, isc_dpb_set_db_charset, p.charset.toUtf8().constData());
            dpb->insertInt(&st, isc_dpb_page_size, 8192);
        }
        // The buffer belongs to the builder, which is disposed at the end of this lambda, so its
        // bytes are copied out.
        const unsigned char* b = dpb->getBuffer(&st);
        return std::vector<unsigned char>(b, b + dpb->getBufferLength(&st));
    });
}

// Splits a DDL script at the semicolons that end its lines; '--' comments are dropped.
QStringList splitScript(const QString& script)
{
    QStringList out;
    QString current;
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1String("--")))
            continue;
        // Lines gather until one ends in a semicolon: "CREATE TABLE A (" and "X INTEGER);" leave
        // as one statement without the semicolon. A semicolon in the middle of a line does not
        // split.
        current += line + QLatin1Char('\n');
        if (t.endsWith(QLatin1Char(';'))) {
            current = current.trimmed();
            current.chop(1);
            out << current;
            current.clear();
        }
    }
    // The last statement may come without its semicolon.
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

} // namespace

bool ConnectParams::isRemote() const
{
    return !isLocalPath(database);
}

std::unique_ptr<Connection> Connection::attach(const ConnectParams& params)
{
    const std::vector<unsigned char> dpb = buildDpb(params, false);
    IAttachment* att = fb::guard([&](fb::Status& st) {
        fb::Ref<IProvider> prov(fb::master()->getDispatcher());
        return prov->attachDatabase(&st, params.database.toUtf8().constData(),
                                    unsigned(dpb.size()), dpb.data());
    });
    return std::unique_ptr<Connection>(new Connection(att, params));
}

void Connection::cancelRunning() noexcept
{
    try {
        fb::guard([&](fb::Status& st) { m_att->cancelOperation(&st, fb_cancel_raise); });
    } catch (...) {
        // Nothing was running: nothing to stop.
    }
}

// m_database is declared before m_params and so is copied before params is moved from. Starting at
// the present count keeps losses older than this attachment from putting it in doubt.
Connection::Connection(IAttachment* att, ConnectParams params)
    : m_att(att), m_database(params.database), m_params(std::move(params)), m_lostLinksSeen(DbError::lostLinks())
{
}

void Connection::createDatabase(const ConnectParams& params, const QString& script)
{
    const std::vector<unsigned char> dpb = buildDpb(params, true);
    IAttachment* att = fb::guard([&](fb::Status& st) {
        fb::Ref<IProvider> prov(fb::master()->getDispatcher());
        return prov->createDatabase(&st, params.database.toUtf8().constData(),
                                    unsigned(dpb.size()), dpb.data());
    });
    Connection c(att, params);
    // Each statement is committed before the next, which may use the table it made. A failing one
    // ends the script: its own transaction rolls back, and those before it stay applied.
    for (const QString& stmt : splitScript(script)) {
        auto tx = c.startTransaction();
        fb::guard([&](fb::Status& st) {
            // Length 0 tells the engine that the text ends at its null byte; 3 is the SQL dialect,
            // as in the attachment's block.
            c.m_att->execute(&st, tx->raw(), 0, stmt.toUtf8().constData(), 3,
                             nullptr, nullptr, nullptr, nullptr);
        });
        tx->commit();
    }
}

void Connection::dropDatabase(const ConnectParams& params)
{
    std::unique_ptr<Connection> c = attach(params);
    fb::guard([&](fb::Status& st) { c->m_att->dropDatabase(&st); });
    c->m_att.forget();   // a dropped database ends its attachment
}

Connection::~Connection()
{
    // What was prepared or started on an attachment goes before the detach. The reader's
    // destructor calls forgetTransaction(), so it is reset here while the other members still
    // exist.
    m_reader.reset();
    m_own.clear();
    m_statements.clear();
    for (Retired& r : m_retired) {
        r.reader.reset();
        r.own.clear();
        r.statements.clear();
        r.att.reset();   // its link is gone: nothing to detach
    }
    m_retired.clear();
    if (m_att) {
        fb::Status st;
        try {
            m_att->detach(&st);
            m_att.forget();
        } catch (const FbException&) {
            // A lost link cannot be detached cleanly; the reference is released below.
        }
    }
}

std::unique_ptr<Transaction> Connection::start(bool readOnly, const QStringList& protectedWrite, Reads reads,
                                               int lockTimeoutSeconds)
{
    std::vector<unsigned char> tpb = fb::guard([&](fb::Status& st) {
        fb::Disposable<IXpbBuilder> b(fb::util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0));
        if (reads == Reads::Snapshot) {
            b->insertTag(&st, isc_tpb_concurrency);
        } else {
            b->insertTag(&st, isc_tpb_read_committed);
            b->insertTag(&st, reads == Reads::Settled ? isc_tpb_no_rec_version : isc_tpb_rec_version);
        }
        // Without a timeout the wait for a lock has no limit.
        b->insertTag(&st, isc_tpb_wait);
        if (lockTimeoutSeconds > 0)
            b->insertInt(&st, isc_tpb_lock_timeout, lockTimeoutSeconds);
        b->insertTag(&st, readOnly ? isc_tpb_read : isc_tpb_write);
        // The sharing tag belongs to the table named just before it, so the two go in pairs.
        // Unquoted names are stored in capitals, hence toUpper().
        for (const QString& table : protectedWrite) {
            b->insertString(&st, isc_tpb_lock_write, table.toUpper().toUtf8().constData());
            b->insertTag(&st, isc_tpb_protected);
        }
        const unsigned char* p = b->getBuffer(&st);
        return std::vector<unsigned char>(p, p + b->getBufferLength(&st));
    });
    ITransaction* tra = fb::guard([&](fb::Status& st) {
        return m_att->startTransaction(&st, unsigned(tpb.size()), tpb.data());
    });
    return std::unique_ptr<Transaction>(new Transaction(this, tra));
}

std::unique_ptr<Transaction> Connection::startTransaction()
{
    ensureLink();
    return start(false);
}

std::unique_ptr<Transaction> Connection::startSnapshot()
{
    ensureLink();
    return start(true, {}, Reads::Snapshot);
}

std::unique_ptr<Transaction> Connection::startSettledReader(int lockTimeoutSeconds)
{
    ensureLink();
    return start(false, {}, Reads::Settled, lockTimeoutSeconds);
}

std::unique_ptr<Transaction> Connection::BeginTransaction(const QStringList& protectedWrite)
{
    if (m_explicit)
        throw DbError("Uma transação já está ativa nesta conexão.");
    // This has to come before m_explicit is set, because ensureLink() does nothing while an
    // explicit transaction is open.
    ensureLink();
    auto tx = start(false, protectedWrite);
    // Only borrowed: the caller owns the transaction, and forgetTransaction() clears this when it
    // ends.
    m_explicit = tx.get();
    return tx;
}

void Connection::CommitFreeAndNil(std::unique_ptr<Transaction>& tx)
{
    // When the commit throws, tx is not reset, so the caller still holds the transaction and can
    // roll it back.
    if (tx)
        tx->commit();
    tx.reset();
}

void Connection::RollbackFreeAndNil(std::unique_ptr<Transaction>& tx)
{
    if (tx)
        tx->rollback();
    tx.reset();
}

void Connection::forgetTransaction(Transaction* tx)
{
    // The shared reader and the writers' own transactions report here too, and must leave the
    // explicit one in place.
    if (m_explicit == tx)
        m_explicit = nullptr;
}

bool Connection::linkInDoubt() const
{
    return DbError::lostLinks() != m_lostLinksSeen;
}

bool Connection::alive()
{
    try {
        fb::guard([&](fb::Status& st) { m_att->ping(&st); });
        return true;
    } catch (const DbError&) {
        return false;
    }
}

void Connection::ensureLink(std::unique_ptr<Connection> fresh)
{
    if (m_explicit || !linkInDoubt())
        return;
    // Taken before the ping: if the count is 4 here and another thread loses a link meanwhile, 4
    // is stored against 5 and the next call asks again.
    const unsigned long long seen = DbError::lostLinks();
    if (alive()) {
        m_lostLinksSeen = seen;   // another attachment's loss, or one already mended
        return;
    }
    reattach(std::move(fresh));
}

void Connection::verifyLink()
{
    if (m_explicit)
        return;
    const unsigned long long seen = DbError::lostLinks();
    if (alive()) {
        m_lostLinksSeen = seen;
        return;
    }
    reattach();
}

void Connection::reattach(std::unique_ptr<Connection> fresh)
{
    // Both checks come before anything is moved, so when one throws this connection is as it was.
    if (!fresh)
        fresh = attach(m_params);   // throws while the database cannot be reached
    // Names are compared as text: another spelling of the same path is refused.
    if (fresh->m_database != m_database)
        throw DbError("A conexão nova não é com o mesmo banco de dados.");

    Retired old;
    old.att = std::move(m_att);
    old.reader = std::move(m_reader);
    old.statements = std::move(m_statements);
    old.own = std::move(m_own);
    // A map moved from is valid but not surely empty, and a statement left in it would belong to
    // the old attachment.
    m_statements.clear();
    m_own.clear();
    m_retired.push_back(std::move(old));
    // An explicit transaction of the old attachment ends with it; its holder's rollback fails
    // quietly, and nothing new runs in it.
    m_explicit = nullptr;

    // Only the attachment changes hands; whatever else the fresh connection held goes with it.
    m_att = std::move(fresh->m_att);
    fresh.reset();
    ++m_generation;
    // Brought up to date, or the loss just mended would cost another ping at the next statement.
    m_lostLinksSeen = DbError::lostLinks();
    // Called last, when the hook can already use the connection on its new attachment.
    if (onReattached)
        onReattached();
}

Transaction& Connection::readTransaction()
{
    if (m_explicit)
        return *m_explicit;
    ensureLink();
    // The reader stays open from one read to the next; being read committed, it still lets later
    // statements see what others have committed since.
    if (!m_reader || !m_reader->isActive())
        m_reader = start(true);
    return *m_reader;
}

Statement& Connection::prepare(const QString& sql)
{
    // Checked before the lookup, since a reattach empties the map and a statement found earlier
    // would be a retired one.
    ensureLink();
    auto it = m_statements.find(sql);
    if (it == m_statements.end())
        it = m_statements.emplace(sql, std::make_unique<Statement>(m_att.get(), readTransaction().raw(), sql)).first;
    return *it->second;
}

std::shared_ptr<Statement> Connection::ownStatement(const QString& sql, Transaction& tx)
{
    // The link is not checked here: tx is already running, and the statement has to be prepared on
    // the attachment it was started on.
    std::vector<std::shared_ptr<Statement>>& kept = m_own[sql];
    // A count of 1 means that only this list holds the statement. Two streams open on one text
    // thus make two entries, and later callers reuse them.
    for (const std::shared_ptr<Statement>& st : kept)
        if (st.use_count() == 1 && !st->hasOpenCursor())
            return st;
    kept.push_back(std::make_shared<Statement>(m_att.get(), tx.raw(), sql));
    return kept.back();
}

Cursor Connection::select(const QString& sql, const std::vector<Value>& params)
{
    Statement& st = prepare(sql);
    st.bind(params);
    return st.open(readTransaction());
}

unsigned long long Connection::execute(const QString& sql, const std::vector<Value>& params, Transaction& tx)
{
    Statement& st = prepare(sql);
    st.bind(params);
    return st.execute(tx);
}

// ---- Transaction

Transaction::~Transaction()
{
    // Still set only when the transaction was neither committed nor rolled back, so leaving a
    // scope early undoes its work.
    if (m_tra) {
        fb::Status st;
        try {
            m_tra->rollback(&st);
            m_tra.forget();
        } catch (const FbException&) {
            // The link is gone; the server ends the transaction with the attachment.
        }
    }
    if (m_owner)
        m_owner->forgetTransaction(this);
}

void Transaction::commit()
{
    // A successful commit releases the interface itself, so the pointer is forgotten, not released
    // again. If it throws, m_tra stays set and the destructor tries a rollback.
    fb::guard([&](fb::Status& st) { m_tra->commit(&st); });
    m_tra.forget();
    if (m_owner)
        m_owner->forgetTransaction(this);
}

void Transaction::rollback()
{
    fb::guard([&](fb::Status& st) { m_tra->rollback(&st); });
    m_tra.forget();
    // The call goes through m_owner, so the connection must still exist when its transactions end.
    if (m_owner)
        m_owner->forgetTransaction(this);
}

} // namespace db
