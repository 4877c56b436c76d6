// The Firebird layer on a real database: the scratch query, generators, explicit
// transactions, bound values and UTF8 text, one open cursor per text, and what kind of
// failure an error is. Runs on the embedded engine, then once more on the loopback server
// when one is running.
#include <QtTest>
#include <optional>
#include <thread>

#include "TestDb.h"
#include "db/Connection.h"
#include "db/SqlQuery.h"

using namespace db;

// Each test function and each of its data rows starts on a new TestDb with its own connection,
// made in init(), which is why many of them can insert id 1.
class TestDbLayer : public TestOnBothDatabases {
    Q_OBJECT
public:
    using TestOnBothDatabases::TestOnBothDatabases;

private:
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<Connection> m_conn;

    // Draws the next value of a generator. The name goes into the text because a parameter can
    // stand for a value but not for an identifier.
    qint64 nextKey(const QString& generator)
    {
        SqlQuery q(m_conn.get());
        q.add(QStringLiteral("select gen_id(%1, 1) as newcodigo from RDB$DATABASE").arg(generator));
        q.open();
        return q.fieldByName(QStringLiteral("newcodigo")).asInteger();
    }

private slots:
    void init()
    {
        m_db = std::make_unique<TestDb>(m_where);
        if (!m_db->isValid())
            QSKIP(kNoServerSkip);
        m_conn = m_db->connect();
    }
    void cleanup()
    {
        // The connection goes before the database it is attached to.
        m_conn.reset();
        m_db.reset();
    }

    void nameCountIsExactWithQuotes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "BOA VISTA";
        QTest::newRow("quote") << "D'AVILA";
        QTest::newRow("two quotes") << "O''NEIL'";
        QTest::newRow("sql-looking") << "X') OR (1=1";
        QTest::newRow("accented") << "SÃO JOÃO";
    }
    void nameCountIsExactWithQuotes()
    {
        QFETCH(QString, name);
        // Gives the "plain" case a second match: with the bound insert below, the count is 2 for
        // BOA VISTA and 1 for the other names.
        m_db->isql(QStringLiteral("insert into fazenda (id, nome) values (1, 'BOA VISTA');"));
        auto tx = m_conn->startTransaction();
        m_conn->execute(QStringLiteral("insert into fazenda (id, nome) values (?, ?)"), {qint64(2), name}, *tx);
        tx->commit();

        SqlQuery q(m_conn.get());
        // The name is bound, so its quotes and parentheses are plain data. Pasted into the text,
        // D'AVILA would end the literal after the D.
        q.add(QStringLiteral("select count(*) as total from fazenda where (nome = ?)"));
        q.addParam(name);
        q.open();
        QCOMPARE(q.fieldByName(QStringLiteral("TOTAL")).asInteger(), name == QLatin1String("BOA VISTA") ? 2 : 1);
        // The same column in another case: field names are matched without regard to it.
        QCOMPARE(q.fieldByName(QStringLiteral("total")).asInteger(), name == QLatin1String("BOA VISTA") ? 2 : 1);
        QVERIFY(m_db->isql(QStringLiteral("select count(*) from fazenda;")).contains(QLatin1String("2")));
    }

    void generatorsAreConsecutiveAndIndependent()
    {
        const qint64 a1 = nextKey(QStringLiteral("gen_fazenda"));
        const qint64 a2 = nextKey(QStringLiteral("gen_fazenda"));
        const qint64 b1 = nextKey(QStringLiteral("gen_animal"));
        const qint64 a3 = nextKey(QStringLiteral("gen_fazenda"));
        QCOMPARE(a2, a1 + 1);
        QCOMPARE(a3, a2 + 1);
        // The first draw of an untouched generator in a new database, unaffected by the draws on
        // the other one.
        QCOMPARE(b1, qint64(1));
    }

    // Generators stand outside transaction control in Firebird: the rollback gives neither k1 nor
    // k2 back, so a key taken for a row that was abandoned leaves a gap and not a duplicate.
    void keysOfARolledBackTransactionAreNeverDrawnAgain()
    {
        auto tx = m_conn->BeginTransaction();
        // BeginTransaction() makes the transaction the connection's current one; the caller owns
        // it.
        QCOMPARE(m_conn->inTransaction(), tx.get());
        const qint64 k1 = nextKey(QStringLiteral("gen_animal"));
        const qint64 k2 = nextKey(QStringLiteral("gen_animal"));
        m_conn->RollbackFreeAndNil(tx);
        QVERIFY(!tx);
        QVERIFY(!m_conn->inTransaction());
        QVERIFY(nextKey(QStringLiteral("gen_animal")) > std::max(k1, k2));
    }

    void explicitTransactionCarriesEveryStatement()
    {
        auto tx = m_conn->BeginTransaction();
        m_conn->execute(QStringLiteral("insert into fazenda (id, nome) values (?, ?)"), {qint64(7), QStringLiteral("X")}, *tx);
        // The query is given only the connection and picks up the open transaction from it.
        SqlQuery q(m_conn.get());
        q.add(QStringLiteral("select * from fazenda where id = ?"));
        q.addParam(qint64(7));
        q.open();
        QVERIFY(!q.isEmpty());   // the uncommitted row is seen: the query ran inside
        // Another client must not see the row before the commit.
        QVERIFY(!m_db->isql(QStringLiteral("select nome from fazenda where id = 7;")).contains(QLatin1String("X")));
        m_conn->CommitFreeAndNil(tx);
        QVERIFY(!tx);
        QVERIFY(m_db->isql(QStringLiteral("select nome from fazenda where id = 7;")).contains(QLatin1String("X")));
    }

    void abandonedTransactionRollsBack()
    {
        {
            // No commit or rollback follows: the end of the scope destroys the transaction, which
            // must undo the insert and leave the connection without a current transaction.
            auto tx = m_conn->BeginTransaction();
            m_conn->execute(QStringLiteral("insert into fazenda (id, nome) values (?, ?)"), {qint64(8), QStringLiteral("Y")}, *tx);
        }
        QVERIFY(!m_conn->inTransaction());
        SqlQuery q(m_conn.get());
        q.add(QStringLiteral("select * from fazenda where id = ?"));
        q.addParam(qint64(8));
        q.open();
        QVERIFY(q.isEmpty());
    }

    void farmByKeyLookups_data()
    {
        QTest::addColumn<qint64>("key");
        QTest::addColumn<bool>("found");
        QTest::newRow("stored") << qint64(1) << true;
        QTest::newRow("zero") << qint64(0) << false;
        QTest::newRow("negative") << qint64(-1) << false;
        QTest::newRow("deleted") << qint64(2) << false;
    }
    void farmByKeyLookups()
    {
        QFETCH(qint64, key);
        QFETCH(bool, found);
        // Row 2 exists and is committed before it is deleted, so the "deleted" case looks up a key
        // that once had a row, unlike 0 and -1.
        m_db->isql(QStringLiteral("insert into fazenda values (1, 'SÃO JOÃO'); insert into fazenda values (2, 'B'); commit; delete from fazenda where id = 2;"));
        SqlQuery q(m_conn.get());
        q.add(QStringLiteral("select * from fazenda where id = ?"));
        q.addParam(key);
        q.open();
        QCOMPARE(!q.isEmpty(), found);
        if (found) {
            QCOMPARE(q.fieldByName(QStringLiteral("id")).asInteger(), 1);
            QCOMPARE(q.fieldByName(QStringLiteral("nome")).asString(), QStringLiteral("SÃO JOÃO"));
        }
    }

    // A select of one row runs in one round trip; one of several rows keeps its first row,
    // then and on every later opening of the same text, whatever its values yield.
    void scratchSelectKeepsTheFirstOfSeveralRows()
    {
        m_db->isql(QStringLiteral("insert into fazenda values (1, 'A'); insert into fazenda values (2, 'B'); "
                                  "insert into fazenda values (3, 'C'); commit;"));
        SqlQuery q(m_conn.get());
        const auto first = [&](qint64 from) {
            // add() and addParam() append, so the previous text and value must be cleared first.
            q.close();
            q.clear();
            q.add(QStringLiteral("select id, nome from fazenda where id >= ? order by id"));
            q.addParam(from);
            q.open();
            return q.isEmpty() ? QStringLiteral("empty") : q.fieldByName(QStringLiteral("nome")).asString();
        };
        // With ids 1 to 3 stored, these openings yield 1, 3, 2, 1 and 0 rows. The same text thus
        // goes from one row to several and back, and then to none.
        QCOMPARE(first(3), QStringLiteral("C"));
        QCOMPARE(first(1), QStringLiteral("A"));
        QCOMPARE(first(2), QStringLiteral("B"));
        QCOMPARE(first(3), QStringLiteral("C"));
        QCOMPARE(first(4), QStringLiteral("empty"));
        // Inside an explicit transaction, which a select of several rows leaves usable.
        auto tx = m_conn->BeginTransaction();
        q.close();
        q.clear();
        // Three different names make three groups of one row each, so this select yields several
        // rows and the first total is 1.
        q.add(QStringLiteral("select count(*) as total from fazenda group by nome"));
        q.open();
        QCOMPARE(q.fieldByName(QStringLiteral("total")).asInteger(), 1);
        // Fails if the select above had ended or spoiled the transaction.
        m_conn->execute(QStringLiteral("insert into fazenda (id, nome) values (?, ?)"), {qint64(4), QStringLiteral("D")}, *tx);
        m_conn->CommitFreeAndNil(tx);
        QCOMPARE(first(4), QStringLiteral("D"));
    }

    // One scratch query reused the way the lookups use it: reopened with other values, switched
    // to another text and back, closed. Each opening shows its own row and only its own columns.
    void scratchQueryReopenedShowsOnlyItsLatestResult()
    {
        m_db->isql(QStringLiteral("insert into fazenda values (1, 'SÃO JOÃO'); insert into fazenda values (3, 'ÉDEN'); commit;"));
        SqlQuery q(m_conn.get());
        const auto lookup = [&](qint64 key) {
            q.close();
            q.clear();
            q.add(QStringLiteral("select * from fazenda where id = ?"));
            q.addParam(key);
            q.open();
        };
        lookup(1);
        QCOMPARE(q.fieldByName(QStringLiteral("nome")).asString(), QStringLiteral("SÃO JOÃO"));
        lookup(99);
        QVERIFY(q.isEmpty());
        // An empty result still knows its columns: the field exists and is null, while an unknown
        // name or a closed query throws.
        QVERIFY(q.fieldByName(QStringLiteral("nome")).isNull());
        lookup(3);
        QCOMPARE(q.fieldByName(QStringLiteral("Nome")).asString(), QStringLiteral("ÉDEN"));

        q.clear();
        // The quoted alias keeps its accents and case. It is found as çÃO, so case is ignored
        // beyond ASCII too, but not as Cao, because accents count.
        q.add(QStringLiteral("select count(*) as \"Ção\""));
        q.add(QStringLiteral("from fazenda"));
        q.open();
        QCOMPARE(q.fieldByName(QStringLiteral("çÃO")).asInteger(), 2);
        QVERIFY_THROWS_EXCEPTION(DbError, q.fieldByName(QStringLiteral("nome")));
        QVERIFY_THROWS_EXCEPTION(DbError, q.fieldByName(QStringLiteral("Cao")));

        lookup(1);
        QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), 1);
        QVERIFY_THROWS_EXCEPTION(DbError, q.fieldByName(QStringLiteral("Ção")));
        q.close();
        QVERIFY_THROWS_EXCEPTION(DbError, q.fieldByName(QStringLiteral("id")));
    }

    void sixtyAccentedCharactersFitAndSixtyOneDoNot()
    {
        // U+00C3 takes two bytes in UTF8, so the text is 60 characters and 120 bytes: the column's
        // limit must count characters.
        const QString sixty(60, QChar(0x00C3));
        auto tx = m_conn->startTransaction();
        m_conn->execute(QStringLiteral("insert into fazenda (id, nome) values (?, ?)"), {qint64(1), sixty}, *tx);
        QVERIFY_THROWS_EXCEPTION(DbError,
            m_conn->execute(QStringLiteral("insert into fazenda (id, nome) values (?, ?)"), {qint64(2), sixty + QLatin1Char('A')}, *tx));
        // The refused insert undoes only itself; the first one is still there to commit.
        tx->commit();
        auto cur = m_conn->select(QStringLiteral("select nome from fazenda"));
        QVERIFY(cur.fetch());
        QCOMPARE(cur.row().asString(0), sixty);
    }

    void errorsCarryFirebirdsMessage()
    {
        try {
            SqlQuery q(m_conn.get());
            q.add(QStringLiteral("select * from nao_existe"));
            q.open();
            QFAIL("no error");
        } catch (const DbError& e) {
            // Firebird folds unquoted names to upper case, so the message has the table that way.
            QVERIFY(QString::fromUtf8(e.what()).contains(QLatin1String("NAO_EXISTE")));
            QVERIFY(e.code() != 0);
        }
    }

    // A write of the scratch query is stored where a second client sees it: in the explicit
    // transaction once that commits, else in one of its own (the shared reader is read-only).
    void scratchWriteIsStored_data()
    {
        QTest::addColumn<QString>("around");
        QTest::addColumn<bool>("stored");
        QTest::newRow("no transaction") << "none" << true;
        QTest::newRow("explicit, committed") << "commit" << true;
        QTest::newRow("explicit, rolled back") << "rollback" << false;
    }
    void scratchWriteIsStored()
    {
        QFETCH(QString, around);
        QFETCH(bool, stored);
        // Stays null in the "none" case, where the query has no explicit transaction to join.
        std::unique_ptr<Transaction> tx;
        if (around != QLatin1String("none"))
            tx = m_conn->BeginTransaction();
        SqlQuery q(m_conn.get());
        q.add(QStringLiteral("insert into fazenda (id, nome) values (?, ?)"));
        q.addParam(qint64(5));
        q.addParam(QStringLiteral("ESCRITA"));
        // An insert like this returns no rows, yet open() is what runs it.
        q.open();
        if (around == QLatin1String("commit"))
            m_conn->CommitFreeAndNil(tx);
        else if (around == QLatin1String("rollback"))
            m_conn->RollbackFreeAndNil(tx);
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from fazenda where nome = 'ESCRITA';")),
                 stored ? QStringLiteral("1") : QStringLiteral("0"));
    }

    void refusedScratchWriteLeavesNothingOpen()
    {
        m_db->isql(QStringLiteral("insert into fazenda values (1, 'A');"));
        SqlQuery q(m_conn.get());
        q.add(QStringLiteral("insert into fazenda (id, nome) values (1, 'B')"));
        QVERIFY_THROWS_EXCEPTION(DbError, q.open());
        QVERIFY(!m_conn->inTransaction());
        // list() joins all names, giving two of them if the second row had been stored. It returns
        // a blob, and the cast turns that into plain text.
        QCOMPARE(m_db->scalar(QStringLiteral("select cast(list(nome) as varchar(100)) from fazenda;")), QStringLiteral("A"));
    }

    // Every cursor of a statement reads into its one row buffer, so a second open cursor on
    // the same text is refused; the first still reads its own rows, and once it is closed
    // (or gone) the text opens again.
    void oneOpenCursorPerText()
    {
        m_db->isql(QStringLiteral("insert into fazenda values (1, 'A'); insert into fazenda values (2, 'B');"));
        const QString byId = QStringLiteral("select id from fazenda order by id");
        Cursor first = m_conn->select(byId);
        QVERIFY(first.fetch());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, m_conn->select(byId));
        Cursor other = m_conn->select(QStringLiteral("select nome from fazenda"));   // another text opens
        QVERIFY(other.fetch());
        // Still the row fetched earlier, although another open was refused and another cursor
        // fetched since.
        QCOMPARE(first.row().asInt64(0), qint64(1));
        QVERIFY(first.fetch());
        QCOMPARE(first.row().asInt64(0), qint64(2));
        first.close();
        {
            Cursor moved = m_conn->select(byId);
            // The claim on the text moves with the cursor: the emptied one must not give it up,
            // and the text is free once holder is destroyed at the end of the scope.
            Cursor holder(std::move(moved));
            QVERIFY_THROWS_EXCEPTION(std::logic_error, m_conn->select(byId));
        }
        Cursor again = m_conn->select(byId);
        QVERIFY(again.fetch());
        QCOMPARE(again.row().asInt64(0), qint64(1));
    }

    void errorsSayWhatKindTheyAre_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("foreignKey");
        // Animal 1 refers to farm 1, so the farm can't be deleted; farm 9 in the next case does
        // not exist. The duplicate key also breaks a constraint, but not a foreign one.
        QTest::newRow("farm still named") << "delete from fazenda where id = 1" << true;
        QTest::newRow("farm that does not exist") << "insert into animal (id, tag, fazenda) values (2, '20', 9)" << true;
        QTest::newRow("duplicate key") << "insert into fazenda (id, nome) values (1, 'B')" << false;
    }
    void errorsSayWhatKindTheyAre()
    {
        QFETCH(QString, sql);
        QFETCH(bool, foreignKey);
        m_db->isql(QStringLiteral("insert into fazenda values (1, 'A'); insert into animal values (1, '10', 1);"));
        auto tx = m_conn->startTransaction();
        try {
            m_conn->execute(sql, {}, *tx);
            QFAIL("no error");
        } catch (const DbError& e) {
            QCOMPARE(e.isForeignKeyViolation(), foreignKey);
            QVERIFY(!e.isUpdateConflict());
            QVERIFY(!e.isConnectionLost());
        }
    }

    // A row another transaction changed while ours waited for it: an update conflict.
    void writeAfterAnotherTransactionIsAConflict()
    {
        m_db->isql(QStringLiteral("insert into fazenda values (1, 'A');"));
        // Holds the changed row uncommitted, so the second update has to wait for it.
        auto holder = m_db->connect();
        auto held = holder->startTransaction();
        holder->execute(QStringLiteral("update fazenda set nome = 'B' where id = 1"), {}, *held);

        // Carries the error out of the thread, since an exception leaving a thread function ends
        // the program. It is read only after join(), so it needs no lock.
        std::optional<DbError> failure;
        std::thread waiter([&] {
            auto c = m_db->connect();
            auto tx = c->startTransaction();
            try {
                c->execute(QStringLiteral("update fazenda set nome = 'C' where id = 1"), {}, *tx);
            } catch (const DbError& e) {
                failure = e;
            }
        });
        // Ours commits once the waiter's update waits for the row.
        auto watcher = m_db->connect();
        // State 1 is a statement being executed. The doubled quotes stand for single ones, so the
        // text matches the waiter's update to 'C' but not the holder's to 'B' nor this select
        // itself.
        const QString waiting = QStringLiteral("select count(*) from mon$statements where mon$state = 1 "
                                               "and mon$sql_text starting with 'update fazenda set nome = ''C'''");
        const auto waiterBlocked = [&] {
            auto snapshot = watcher->startTransaction();   // the monitoring tables are one per transaction
            Statement& st = watcher->prepare(waiting);
            st.bind({});
            Cursor cur = st.open(*snapshot);
            return cur.fetch() && cur.row().asInt64(0) == 1;
        };
        QDeadlineTimer deadline(10000);
        bool blocked = false;
        while (!(blocked = waiterBlocked()) && !deadline.hasExpired())
            QTest::qWait(20);
        // Done even if the wait was not seen: otherwise the waiter could stay blocked and join()
        // with it. blocked is checked only after the join, as leaving with the thread still
        // joinable would end the program. It has to be a commit, since after a rollback the second
        // update would simply go through.
        held->commit();
        waiter.join();
        QVERIFY2(blocked, "the second update never waited for the row");
        QVERIFY(failure);
        QVERIFY(failure->isUpdateConflict());
        QVERIFY(!failure->isForeignKeyViolation());
    }

    void unreachableDatabaseFailsToAttach()
    {
        // A copy of working parameters with only the path changed, so the missing database is the
        // reason for the failure.
        ConnectParams p = m_db->params();
        p.database += QStringLiteral(".absent");
        QVERIFY_THROWS_EXCEPTION(DbError, Connection::attach(p));
    }
};

int main(int argc, char** argv)
{
    // Must exist before the tests run, as QTest::qWait() processes events through it.
    QCoreApplication app(argc, argv);
    // Takes the place of the usual QTest main macro, because the class is run once per kind of
    // database.
    return execEmbeddedThenServer<TestDbLayer>(argc, argv);
}

#include "tst_db.moc"
