// The database tools of the main window: a backup is verified before it keeps its name and a
// cancel or a failure leaves an older file as it was; a restore replaces the database only
// when the operator agrees, nobody else holds it and the copy is sound, keeping the replaced
// file; the automatic copies keep the last ten and never the last verified one less.
#include <QtTest>

#include "ScriptedDialogs.h"
#include "TestDb.h"
#include "WhenModal.h"
#include "app/DatabaseTools.h"
#include "app/ViewPrincipal.h"
#include "data/AutomaticCopies.h"
#include "data/UDados.h"
#include "data/VerifiedCopy.h"
#include "db/ServiceManager.h"
#include "ui/BackgroundWork.h"

#include <QPushButton>

namespace {

// Gives empty bytes when the file can't be opened, so a copy that has vanished fails a comparison
// with its old text just as a changed one does.
QByteArray contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces what the file held. A failed open marks the running test as failed but returns from
// this helper alone, so the caller's next lines still run.
void write(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// 2 farms (one of them "SÃO JOÃO") and 1,234 animals, the first tagged "00123".
void fill(const TestDb& db)
{
    // The farm is 1 + mod(i, 2): animal 1 goes to farm 2, 'ANTES', and animal 2 to farm 1. The
    // backup test relies on this when it expects "ANTES/00123" for animal 1.
    db.isql(QStringLiteral("insert into fazenda (id, nome) values (1, 'SÃO JOÃO');\n"
                           "insert into fazenda (id, nome) values (2, 'ANTES');\n"
                           "set term ^;\n"
                           "execute block as declare i int = 1; begin\n"
                           "  while (i <= 1234) do begin\n"
                           "    insert into animal (id, tag, fazenda) values (:i, iif(:i = 1, '00123', :i), 1 + mod(:i, 2));\n"
                           "    i = i + 1;\n"
                           "  end\n"
                           "end^\n"
                           "set term ;^\n"));
}

} // namespace

// Inherits the constructors that carry m_where, so the same slots run against an embedded database
// and then a server one. Each data row gets a freshly filled database, since init and cleanup
// surround every row.
class TestTools : public TestOnBothDatabases {
    Q_OBJECT
public:
    using TestOnBothDatabases::TestOnBothDatabases;

private:
    std::unique_ptr<TestDb> m_db;
    // Stands in for the operator: it records the notices and confirmations shown, and takes from
    // its answers queue the reply to a question.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Holds the copies the tests make. Listings of it can be compared exactly because the database
    // under test has a folder of its own.
    std::unique_ptr<QTemporaryDir> m_files;

    QString file(const QString& name) const { return m_files->filePath(name); }
    // Sorted by name, so two listings taken at different times can be compared as they are to show
    // that nothing was added or removed.
    QStringList filesBeside(const QString& path) const
    {
        return QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files, QDir::Name);
    }

private slots:
    void init()
    {
        // The order matters: the database must exist and hold its rows before the data module is
        // built on its parameters.
        m_db = std::make_unique<TestDb>(m_where);
        if (!m_db->isValid())
            QSKIP(kNoServerSkip);
        fill(*m_db);
        DmDados = new TDmDados(m_db->params(), nullptr);
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_files = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        // The data module goes before the database it was built on.
        delete DmDados;
        m_dialogs.reset();
        m_db.reset();
        m_files.reset();
    }

    // The operator's backup, also of a server database: streamed here, restored by the
    // embedded engine, counted; an older file under the name gives way only to a good copy.
    void backupIsVerifiedAndCounted()
    {
        const QString target = file(QStringLiteral("quorvel.fbk"));
        write(target, "older copy");
        QVERIFY(tools::backupTo(nullptr, target));
        QCOMPARE(m_dialogs->notices.size(), 1);
        // The first line of the notice alone is compared, as more text may follow it. The counts
        // are those of fill, with the thousands point of Portuguese.
        QCOMPARE(m_dialogs->notices.first().section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("Cópia verificada: 2 fazendas, 1.234 animais"));
        // The target being the one file left shows that no working file of the copy stays behind.
        QCOMPARE(QDir(m_files->path()).entryList(QDir::Files), QStringList{QStringLiteral("quorvel.fbk")});

        // The file holds the rows as they were: tags' leading zeros and accents included.
        QTemporaryDir scratch;
        const QString restored = scratch.filePath(QStringLiteral("r.fdb"));
        // Restored to a scratch file and read through a connection of its own, so the rows checked
        // come from the backup and not from the database still open.
        QVERIFY(restoreVerified(target, restored, m_db->params()));
        db::ConnectParams p = m_db->params();
        p.database = restored;
        p.user = QStringLiteral("SYSDBA");
        auto c = db::Connection::attach(p);
        db::Cursor cur = c->select(QStringLiteral("select f.nome || '/' || a.tag from animal a join fazenda f on f.id = a.fazenda where a.id = 1"));
        QVERIFY(cur.fetch());
        QCOMPARE(cur.row().asString(0), QStringLiteral("ANTES/00123"));
        db::Cursor name = c->select(QStringLiteral("select nome from fazenda where id = 1"));
        QVERIFY(name.fetch());
        QCOMPARE(name.row().asString(0), QStringLiteral("SÃO JOÃO"));
    }

    void unfinishedCopyLeavesOlderFileIntact_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancelled while written") << "cancel-writing";
        QTest::newRow("cancelled while verified") << "cancel-verifying";
        QTest::newRow("not a database of ours") << "foreign";
        QTest::newRow("database gone") << "missing";
    }
    // A cancel and a failure end differently: a cancel returns no facts, while a failure throws
    // CopyFailure. Either way the older file must keep its bytes and be alone in the folder.
    void unfinishedCopyLeavesOlderFileIntact()
    {
        QFETCH(QString, how);
        const QString target = file(QStringLiteral("quorvel.fbk"));
        write(target, "older copy");
        db::ConnectParams source = m_db->params();
        std::unique_ptr<TestDb> foreign;
        if (how == QLatin1String("foreign")) {
            // It backs up and restores, but holds no register: a copy of it is no good copy.
            foreign = std::make_unique<TestDb>(m_where, QStringLiteral("create table outra (i integer);"));
            source = foreign->params();
        } else if (how == QLatin1String("missing")) {
            // Changes the file name alone, so the rest of the parameters stay valid: "a.fdb"
            // becomes "a-inexistente.fdb", which doesn't exist.
            source.database.replace(QStringLiteral(".fdb"), QStringLiteral("-inexistente.fdb"));
        }
        // For the two failing cases this value has no effect, because cancels is false and the
        // callback then lets every step go on.
        const CopyStep stop = how == QLatin1String("cancel-writing") ? CopyStep::Writing : CopyStep::Verifying;
        const bool cancels = how.startsWith(QLatin1String("cancel"));
        std::optional<CopyFacts> facts;
        try {
            // The callback returns false to ask for a stop, and does so at the chosen step alone.
            // With "cancel-verifying" the writing is therefore let through and the stop comes once
            // a written copy is being checked.
            facts = makeVerifiedCopy(source, target, [&](CopyStep s, qint64) { return !(cancels && s == stop); });
            // Reached when nothing was thrown, which is right for a cancel only; a foreign or
            // missing database that gets here fails the test.
            QVERIFY(cancels);
            QVERIFY(!facts);
        } catch (const CopyFailure& e) {
            QVERIFY2(!cancels, e.what());
        }
        QCOMPARE(contents(target), QByteArray("older copy"));
        QCOMPARE(QDir(m_files->path()).entryList(QDir::Files), QStringList{QStringLiteral("quorvel.fbk")});
    }

    // Cancelar in the progress box reaches the work on its own thread, which then stops.
    void progressBoxCancels()
    {
        bool sawBox = false;
        // Set up before the work starts, because run holds this thread until the box closes; the
        // click has to come from inside that wait.
        WhenModal<ui::BackgroundWork> cancel([&](ui::BackgroundWork& box) {
            sawBox = true;
            QCOMPARE(box.btnCancelar()->text(), QStringLiteral("Cancelar"));
            box.btnCancelar()->click();
        });
        // Atomic because the work sets it on its own thread while the test reads it on this one.
        std::atomic<bool> stopped{false};
        ui::BackgroundWork::run(nullptr, QStringLiteral("Cópia de segurança"), QStringLiteral("Gravando…"), [&](ui::WorkReport& r) {
            // A cancel that never arrives ends the loop after 20 seconds with stopped still false,
            // so the test fails instead of hanging.
            QDeadlineTimer limit(20000);
            while (!r.cancelled() && !limit.hasExpired())
                QThread::msleep(10);
            stopped = r.cancelled();
        });
        QVERIFY(sawBox);
        QVERIFY(stopped);
    }

    void restoreReplacesOnlyWhenSafe_data()
    {
        QTest::addColumn<QString>("copy");      // good, truncated, foreign
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("holder");       // another attachment holds the database
        QTest::addColumn<bool>("replaced");
        QTest::newRow("agreed") << "good" << true << false << true;
        QTest::newRow("declined") << "good" << false << false << false;
        QTest::newRow("held by another attachment") << "good" << true << true << false;
        QTest::newRow("damaged copy") << "truncated" << true << false << false;
        QTest::newRow("foreign file") << "foreign" << true << false << false;
    }
    // The backup is taken with 2 farms and a third is added afterwards, so the farm count tells
    // which database is in place: 2 after a restore, 3 when the current one was kept.
    void restoreReplacesOnlyWhenSafe()
    {
        QFETCH(QString, copy);
        QFETCH(bool, answer);
        QFETCH(bool, holder);
        QFETCH(bool, replaced);
        if (m_where == TestDb::Where::Server) {
            // On a server the restore is refused with a notice that points to the server's
            // administrator. The file named here was never created, and the refusal is still what
            // the operator is told.
            QVERIFY(!tools::restoreFrom(nullptr, file(QStringLiteral("x.fbk"))));
            QVERIFY(m_dialogs->notices.value(0).contains(QLatin1String("administrador do servidor")));
            return;
        }
        const QString backup = file(QStringLiteral("copia.fbk"));
        QVERIFY(db::ServiceManager(m_db->params()).backup(backup));
        if (copy == QLatin1String("truncated"))
            write(backup, contents(backup).left(int(QFileInfo(backup).size() / 2)));
        else if (copy == QLatin1String("foreign"))
            write(backup, QByteArray("%PDF-1.4 nada de cópia\n").repeated(500));
        // Must come after the backup; made earlier, the row would be in both databases and the
        // counts below could not tell them apart.
        m_db->isql(QStringLiteral("insert into fazenda (id, nome) values (3, 'DEPOIS');"));
        const QStringList before = filesBeside(m_db->path());
        std::unique_ptr<db::Connection> other;
        if (holder)
            other = m_db->connect();
        // Queued for the bad copies too, with a yes: if the question were wrongly asked there, it
        // would be accepted, and the checks below would show it.
        m_dialogs->answers.enqueue(answer);

        QCOMPARE(tools::restoreFrom(nullptr, backup), replaced);

        // The other attachment is needed during the restore alone, and is let go before the
        // database is read again.
        other.reset();
        QVERIFY(DmDados);
        // Closed and opened again so that the count comes from the database now in place, not from
        // rows read earlier. The scalar further down checks the same through a separate route.
        DmDados->cdsFazenda->Close();
        DmDados->cdsFazenda->Open();
        QCOMPARE(DmDados->cdsFazenda->RecordCount(), replaced ? 2 : 3);
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from fazenda;")), replaced ? QStringLiteral("2") : QStringLiteral("3"));
        const QStringList after = filesBeside(m_db->path());
        if (!replaced) {
            // A refused or declined restore leaves the folder as it was, with no half-restored
            // database beside the real one.
            QCOMPARE(after, before);
            // A damaged or foreign copy is turned away before the operator is asked to replace
            // anything.
            if (copy != QLatin1String("good"))
                QVERIFY(m_dialogs->confirmations.isEmpty());
            if (holder)
                QVERIFY2(m_dialogs->notices.last().contains(QStringLiteral("está aberto em outro programa")), qPrintable(m_dialogs->notices.last()));
            return;
        }
        QCOMPARE(m_dialogs->confirmations.size(), 1);
        QVERIFY(m_dialogs->confirmations.first().endsWith(QStringLiteral("\n\nSubstituir o banco de dados atual por esta cópia?")));
        // The question gives the counts of the copy, not of the current database, which has 3
        // farms by now.
        QVERIFY(m_dialogs->confirmations.first().contains(QLatin1String("2 fazendas, 1.234 animais")));
        // The replaced database is kept beside it, whole and open to use.
        QCOMPARE(after.size(), before.size() + 1);
        // Exactly one file is new, and its name carries this mark; it is the database that was
        // replaced.
        const QStringList kept = after.filter(QStringLiteral("-substituido-"));
        QCOMPARE(kept.size(), 1);
        TestDb& d = *m_db;
        db::ConnectParams p = d.params();
        p.database = QFileInfo(d.path()).absolutePath() + QLatin1Char('/') + kept.first();
        auto c = db::Connection::attach(p);
        db::Cursor cur = c->select(QStringLiteral("select count(*) from fazenda"));
        QVERIFY(cur.fetch());
        // Three farms, 'DEPOIS' included: the kept file has the work done after the backup was
        // taken, which the restored one lacks.
        QCOMPARE(cur.row().asInt64(0), 3);
    }

    void verifyTellsNoFaults()
    {
        tools::verifyDatabase(nullptr);
        QCOMPARE(m_dialogs->notices.size(), 1);
        QVERIFY2(m_dialogs->notices.first().startsWith(QStringLiteral("Verificação concluída: o Firebird não encontrou falhas")),
                 qPrintable(m_dialogs->notices.first()));
    }

    // Ten copies kept: a new verified one pushes the oldest out; a failed one removes none.
    void automaticCopiesKeepTenAndTheLastVerified_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("verified") << false;
        QTest::newRow("failed") << true;
    }
    // Starts with ten older copies, the limit, so one more verified copy makes eleven and the
    // oldest must go. When the copy fails, all ten must remain.
    void automaticCopiesKeepTenAndTheLastVerified()
    {
        QFETCH(bool, fails);
        if (m_where == TestDb::Where::Server)
            QSKIP("automatic copies are made of a local database only");
        const QString dir = file(QStringLiteral("copias"));
        QVERIFY(QDir().mkpath(dir));
        const QDateTime now = QDateTime::currentDateTime();
        QStringList old;
        // Oldest first: old.first() is ten days old and old.last() one day, which the checks on
        // old.first() and old[1] depend on.
        for (int day = 10; day >= 1; --day) {
            old << copies::fileFor(dir, m_db->path(), now.addDays(-day));
            write(old.last(), "an older copy");
        }
        // A file that isn't a copy must be neither counted nor removed.
        write(dir + QStringLiteral("/outra-coisa.txt"), "not a copy");
        // The newest copy is a day old, so another is due. The same question with the same time is
        // asked again after the new copy and must then be answered no.
        QVERIFY(copies::due(dir, m_db->path(), now));

        db::ConnectParams p = m_db->params();
        // The file name stays the same and only the folder differs, so the listing made later with
        // p.database still finds the ten older copies.
        if (fails)   // a database of the same name that is not there
            p.database = m_db->folder() + QStringLiteral("/sumiu/") + QFileInfo(m_db->path()).fileName();
        const QByteArray off = qgetenv("QUORVEL_COPIA_AUTOMATICA");
        qunsetenv("QUORVEL_COPIA_AUTOMATICA");
        // Puts the variable back on every way out, a failed check or the early return included, so
        // later tests find the value saved above.
        const auto restoreEnv = qScopeGuard([&] { qputenv("QUORVEL_COPIA_AUTOMATICA", off); });
        AutomaticCopies autoCopy(p, dir);
        QStringList statuses;
        connect(&autoCopy, &AutomaticCopies::status, [&](const QString& s) { statuses << s; });
        // Connected before start, so a quick finish is not missed by the wait.
        QSignalSpy done(&autoCopy, &AutomaticCopies::finished);
        autoCopy.start(0);
        QVERIFY(done.wait(60000));
        const QList<copies::Stored> kept = copies::stored(dir, p.database);
        if (fails) {
            // The signal carries the path of the new copy, and an empty text when none was made.
            QVERIFY(done.first().first().toString().isEmpty());
            QCOMPARE(kept.size(), copies::kKept);
            for (const QString& f : old)
                QVERIFY(QFile::exists(f));
            QVERIFY2(statuses.last().contains(QLatin1String("falhou")), qPrintable(statuses.last()));
            return;
        }
        QCOMPARE(kept.size(), copies::kKept);
        // The stored list has the newest first, so its head must be the very file the signal
        // named.
        QCOMPARE(kept.first().file, done.first().first().toString());
        QVERIFY(!QFile::exists(old.first()));
        // The second oldest stays: of eleven copies one is removed, not more.
        QVERIFY(QFile::exists(old[1]));
        QVERIFY(!copies::due(dir, p.database, now));
        QVERIFY(statuses.last().startsWith(QStringLiteral("Última cópia automática: ")));
        QVERIFY(statuses.last().contains(QLatin1String(", verificada")));
        QVERIFY(QFile::exists(dir + QStringLiteral("/outra-coisa.txt")));
    }

    void pruneNeverRemovesTheNewest_data()
    {
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("keep");
        QTest::addColumn<int>("left");
        QTest::newRow("under the limit") << 4 << 10 << 4;
        QTest::newRow("over the limit") << 13 << 10 << 10;
        // Even when asked to keep 0 of 3 copies, one is left: the newest.
        QTest::newRow("keep none asked") << 3 << 0 << 1;
    }
    void pruneNeverRemovesTheNewest()
    {
        // This local number shares its name with the namespace. The calls written copies::… below
        // still compile, because a name before :: is looked up among namespaces and types, not
        // variables.
        QFETCH(int, copies);
        QFETCH(int, keep);
        QFETCH(int, left);
        if (m_where == TestDb::Where::Server)
            QSKIP("the same on both");
        const QDateTime now = QDateTime::currentDateTime();
        // Each copy is an hour older than the one before, so i = 0 is the newest. The database
        // path serves for naming alone, as nothing is opened there.
        for (int i = 0; i < copies; ++i)
            write(copies::fileFor(m_files->path(), QStringLiteral("/x/quorvel.fdb"), now.addSecs(-3600 * i)), "c");
        // Noted before the pruning, to show afterwards that the same file survived and not merely
        // the right number of them.
        const QString newest = copies::stored(m_files->path(), QStringLiteral("/x/quorvel.fdb")).first().file;
        copies::prune(m_files->path(), QStringLiteral("/x/quorvel.fdb"), keep);
        const auto kept = copies::stored(m_files->path(), QStringLiteral("/x/quorvel.fdb"));
        QCOMPARE(kept.size(), left);
        QCOMPARE(kept.first().file, newest);
    }
};

int main(int argc, char** argv)
{
    // Made once, before both runs, since the tools under test show widgets such as the progress
    // box.
    QApplication app(argc, argv);
    return execEmbeddedThenServer<TestTools>(argc, argv);
}

#include "tst_tools.moc"
