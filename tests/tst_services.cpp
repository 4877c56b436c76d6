// The engine's backup, restore and validation through the services API: a round trip keeps
// every row, key, generator and text; a cancelled or failed backup leaves no new file and an
// older one intact; a damaged or foreign file restores to nothing; a sound database validates
// without faults. Runs on the embedded engine, then on the loopback server when one runs.
#include <QtTest>

#include "TestDb.h"
#include "db/ServiceManager.h"

using namespace db;

// Checks backup, restore and validation by running them on a throwaway database and reading back
// what they leave, both through SQL and on disk. init makes a fresh database at m_where before
// each test function and data row, and cleanup drops it, so no test sees another's rows or files.
// sibling and local name the same neighbouring file in two ways: one as connection parameters for
// the engine, the other as a path this process can open. Tests that need a good backup get it from
// backupFile.
class TestServices : public TestOnBothDatabases {
    Q_OBJECT
public:
    using TestOnBothDatabases::TestOnBothDatabases;

private:
    std::unique_ptr<TestDb> m_db;

    // A database beside the test's own, named as the same engine reaches it.
    ConnectParams sibling(const QString& name) const
    {
        ConnectParams p = m_db->params();
        // Keeps everything up to and including the last slash: "/tmp/t/a.fdb" with
        // "restaurado.fdb" gives "/tmp/t/restaurado.fdb". User, password and the other parameters
        // stay those of m_db.
        p.database = p.database.left(p.database.lastIndexOf(QLatin1Char('/')) + 1) + name;
        return p;
    }
    QString local(const QString& name) const { return m_db->folder() + QLatin1Char('/') + name; }

    // A file that cannot be opened reads as empty, the same as an empty one.
    static QByteArray contents(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString& file, const QByteArray& bytes)
    {
        // A failed QVERIFY here returns from write alone; the calling test goes on, though already
        // marked as failed. The bytes are on disk on return, as f closes when it goes out of
        // scope.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QString backupFile()
    {
        const QString file = local(QStringLiteral("copia.fbk"));
        // Made on the first call only: later calls in the same test return that copy, without any
        // rows inserted since.
        if (!QFile::exists(file))
            ServiceManager(m_db->params()).backup(file);
        return file;
    }

private slots:
    void init()
    {
        m_db = std::make_unique<TestDb>(m_where);
        if (!m_db->isValid())
            QSKIP(kNoServerSkip);
    }
    void cleanup() { m_db.reset(); }

    void roundTripKeepsRowsKeysGeneratorsAndText()
    {
        {
            // The inner scope ends the transaction and the connection before the backup; the rows
            // must be committed by then to be in it.
            auto conn = m_db->connect();
            auto tx = conn->startTransaction();
            conn->execute(QStringLiteral("insert into fazenda (id, nome) values (?, ?)"), {qint64(7), QStringLiteral("FAZENDA SÃO JOÃO")}, *tx);
            conn->execute(QStringLiteral("insert into fazenda (id, nome) values (?, ?)"), {qint64(8), std::monostate{}}, *tx);
            // Ids 1 to 300 sum to 45150. Odd ids go to farm 8 and even ones to farm 7, so the
            // farms sum to 150 * 8 + 150 * 7 = 2250. Tag 00123 would lose its zeros if it ever
            // passed through a number.
            for (qint64 id = 1; id <= 300; ++id)
                conn->execute(QStringLiteral("insert into animal (id, tag, fazenda) values (?, ?, ?)"),
                              {id, id == 1 ? Value(QStringLiteral("00123")) : Value(QStringLiteral("T%1").arg(id)), qint64(7 + id % 2)}, *tx);
            conn->execute(QStringLiteral("set generator gen_fazenda to 8"), {}, *tx);
            // Beyond the signed 32-bit range, so a generator cut to 32 bits would show.
            conn->execute(QStringLiteral("set generator gen_animal to 4000000000"), {}, *tx);
            tx->commit();
        }
        const QString file = local(QStringLiteral("copia.fbk"));
        qint64 lastReported = 0;
        QVERIFY(ServiceManager(m_db->params()).backup(file, [&](qint64 bytes) { lastReported = bytes; return true; }));
        QCOMPARE(lastReported, QFileInfo(file).size());

        const ConnectParams restored = sibling(QStringLiteral("restaurado.fdb"));
        QVERIFY(ServiceManager(restored).restore(file));
        auto conn = Connection::attach(restored);
        // First column of the first row as text; an invalid QVariant stands for both no row and a
        // null.
        const auto one = [&](const QString& sql) {
            Cursor c = conn->select(sql);
            if (!c.fetch())
                return QVariant();
            // Preparing the same text again while the cursor is open counts on getting the very
            // statement it has just fetched on.
            Statement& st = conn->prepare(sql);
            return st.isNull(0) ? QVariant() : QVariant(st.asString(0));
        };
        QCOMPARE(one(QStringLiteral("select nome from fazenda where id = 7")).toString(), QStringLiteral("FAZENDA SÃO JOÃO"));
        QVERIFY(one(QStringLiteral("select nome from fazenda where id = 8")).isNull());
        QCOMPARE(one(QStringLiteral("select tag from animal where id = 1")).toString(), QStringLiteral("00123"));
        QCOMPARE(one(QStringLiteral("select count(*) || '/' || sum(id) || '/' || sum(fazenda) from animal")).toString(), QStringLiteral("300/45150/2250"));
        // A step of 0 reads the generator without advancing it.
        QCOMPARE(one(QStringLiteral("select gen_id(gen_fazenda, 0) from rdb$database")).toString(), QStringLiteral("8"));
        QCOMPARE(one(QStringLiteral("select gen_id(gen_animal, 0) from rdb$database")).toString(), QStringLiteral("4000000000"));
        QCOMPARE(one(QStringLiteral("select count(*) from rdb$indices where rdb$index_name = 'IX_ANIMAL_TAG'")).toString(), QStringLiteral("1"));
        QVERIFY(ServiceManager(restored).validate().sound());
    }

    void unfinishedBackupLeavesOlderFileIntact_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("failed") << false;
    }
    void unfinishedBackupLeavesOlderFileIntact()
    {
        QFETCH(bool, cancel);
        const QString file = local(QStringLiteral("antiga.fbk"));
        write(file, "older copy");
        // Listed once the older file exists, so a partial copy left under any other name would
        // make the lists differ.
        const QStringList before = QDir(m_db->folder()).entryList(QDir::Files);
        if (cancel) {
            // A callback returning false cancels: backup then returns false, whereas a real
            // failure throws DbError.
            QVERIFY(!ServiceManager(m_db->params()).backup(file, [](qint64) { return false; }));
        } else {
            const ConnectParams missing = sibling(QStringLiteral("inexistente.fdb"));
            try {
                ServiceManager(missing).backup(file);
                QFAIL("a backup of a database that does not exist succeeded");
            } catch (const DbError& e) {
                QVERIFY2(QString::fromUtf8(e.what()).contains(QLatin1String("inexistente.fdb")), e.what());
            }
        }
        QCOMPARE(contents(file), QByteArray("older copy"));
        QCOMPARE(QDir(m_db->folder()).entryList(QDir::Files), before);
    }

    void damagedOrForeignFileRestoresToNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("foreign") << "foreign";
        QTest::newRow("empty") << "empty";
        QTest::newRow("truncated") << "truncated";
    }
    void damagedOrForeignFileRestoresToNothing()
    {
        QFETCH(QString, damage);
        const QString file = local(QStringLiteral("estragada.fbk"));
        // The truncated case keeps the first half of a good backup, so it begins validly and
        // breaks off midway, unlike the other two.
        if (damage == QLatin1String("foreign"))
            write(file, QByteArray("%PDF-1.4 not a backup at all\n").repeated(2000));
        else if (damage == QLatin1String("empty"))
            write(file, QByteArray());
        else
            write(file, contents(backupFile()).left(QFileInfo(backupFile()).size() / 2));

        const ConnectParams target = sibling(QStringLiteral("restaurado.fdb"));
        QVERIFY_THROWS_EXCEPTION(DbError, ServiceManager(target).restore(file));
        QVERIFY(!QFile::exists(local(QStringLiteral("restaurado.fdb"))));
    }

    void restoreNeverReplacesADatabase()
    {
        m_db->isql(QStringLiteral("insert into fazenda (id, nome) values (1, 'ANTES');"));
        const QString file = backupFile();
        m_db->isql(QStringLiteral("insert into fazenda (id, nome) values (2, 'DEPOIS');"));
        QVERIFY_THROWS_EXCEPTION(DbError, ServiceManager(m_db->params()).restore(file));
        // Two rows with ids 1 + 2 = 3 show the live database; the copy, taken before DEPOIS, would
        // give 1:1.
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) || ':' || sum(id) from fazenda;")), QStringLiteral("2:3"));
    }

    void soundDatabaseValidatesWithoutFaults()
    {
        auto holder = m_db->connect();   // online validation runs beside other attachments
        const ValidationReport report = ServiceManager(m_db->params()).validate();
        QVERIFY2(report.sound(), qPrintable(report.lines.join(QLatin1Char('\n'))));
        // A report without lines must not pass for a sound one.
        QVERIFY(!report.lines.isEmpty());
    }

    void wrongPasswordIsRefusedWithTheEnginesMessage()
    {
        ConnectParams p = m_db->params();
        p.password = QStringLiteral("not-the-password");
        if (!p.isRemote())
            QSKIP("the embedded engine trusts the local user");
        // The constructor itself must throw, as no service is called. The braces matter:
        // ServiceManager(p) as a statement would declare a new variable p.
        QVERIFY_THROWS_EXCEPTION(DbError, ServiceManager{p});
    }
};

// No window is needed, so a QCoreApplication is enough; it must exist before the tests run.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return execEmbeddedThenServer<TestServices>(argc, argv);
}

#include "tst_services.moc"
