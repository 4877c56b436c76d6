// Faults in the middle of a batch save: the database server killed while the animal window
// stores a large batch, the embedded database's file unable to grow (as on a full disk),
// and the application itself killed (SIGKILL) while it does. Nothing of the batch may be
// stored, and the window that saw the fault keeps the batch and stores it once the fault
// has passed.
#include <QtTest>
#include <QToolButton>
#include <sys/resource.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

#include "AnimalNotices.h"
#include "DmFixture.h"
#include "FilledBatch.h"
#include "HeldBatchSave.h"
#include "PrivateServer.h"
#include "views/ViewAnimal.h"

namespace {

using namespace notices;

// The animal generator's value, read by another client.
qint64 generator(const TestDb& db)
{
    return db.scalar(QStringLiteral("select gen_id(gen_animal, 0) from rdb$database;")).toLongLong();
}

// The same, from a thread of its own: isql-fb through popen.
qint64 generatorFromThread(const QString& database)
{
    const QByteArray cmd = "echo 'set heading off; select gen_id(gen_animal, 0) from rdb$database;' | isql-fb -q '"
        + database.toUtf8() + "' 2>/dev/null";
    FILE* p = popen(cmd.constData(), "r");
    if (!p)
        return -1;
    char line[256];
    qint64 value = -1;
    while (fgets(line, sizeof line, p)) {
        bool ok = false;
        const qint64 v = QByteArray(line).trimmed().toLongLong(&ok);
        if (ok)
            value = v;
    }
    pclose(p);
    return value;
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT

private slots:
    void serverKilledDuringABatchSave();
    void fileCannotGrowDuringABatchSave();
    void applicationKilledDuringABatchSave_data();
    void applicationKilledDuringABatchSave();
};

void TestFaults::serverKilledDuringABatchSave()
{
    constexpr int kRows = 3000;
    PrivateServer server(QStringLiteral(QUORVEL_BINARY_DIR "/fbserver-faults"), 3061);
    if (!server.start())
        QSKIP(qPrintable(QStringLiteral("no private Firebird server started on port 3061: %1").arg(server.output().trimmed())));

    const QByteArray shared = qgetenv("QUORVEL_TEST_SERVER");
    qputenv("QUORVEL_TEST_SERVER", server.address().toUtf8());
    auto f = std::make_unique<DmFixture>(TestDb::Where::Server);
    qputenv("QUORVEL_TEST_SERVER", shared);
    QVERIFY(f->isValid());
    f->isql(QStringLiteral("insert into fazenda values (1, 'BOA VISTA'); set generator gen_animal to 10;"));

    TFrmAnimal w;
    w.show();
    fillBatch(w, kRows);
    QCOMPARE(DmDados->cdsAnimalTemp->RecordCount(), kRows);

    // Once the save draws keys, the server dies.
    KeyHolder holder(f->db, 11);
    std::atomic<bool> killed{false};
    const QString database = f->db.path();
    const qint64 serverPid = server.pid();
    std::thread killer([&] {
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (generatorFromThread(database) > 10) {
                ::kill(pid_t(serverPid), SIGKILL);
                killed = true;
                return;
            }
        }
    });
    w.btnSalvar->click();
    killer.join();
    QVERIFY2(killed, "the save ended before the server could be killed");

    // The error dialog; the window open, in edit mode, with its batch kept for another try.
    QVERIFY2(!f->dialogs.notices.contains(kSaved), qPrintable(f->dialogs.all.join('|')));
    QCOMPARE(f->dialogs.errors.size(), 1);
    const QByteArray password = qgetenv("ISC_PASSWORD");
    if (!password.isEmpty())
        QVERIFY(!f->dialogs.errors[0].contains(QString::fromUtf8(password)));
    QVERIFY(w.isVisible());
    QVERIFY(w.btnSalvar->isEnabled());
    QCOMPARE(DmDados->Acesso->inTransaction(), nullptr);
    QCOMPARE(DmDados->cdsAnimal->RecordCount(), 0);
    QCOMPARE(DmDados->cdsAnimal->ChangeCount(), 0);
    QCOMPARE(DmDados->cdsAnimalTemp->RecordCount(), kRows);

    // The server back: nothing of the batch is stored. (The keys it drew may be drawn again:
    // a killed server loses the generator's unwritten page, and no stored row holds them.)
    QVERIFY2(server.start(), qPrintable(server.output()));
    QCOMPARE(f->scalar(QStringLiteral("select count(*) from animal;")), QStringLiteral("0"));

    // The next Salvar attaches again and stores the kept batch, once.
    f->dialogs.clear();
    w.btnSalvar->click();
    QVERIFY2(f->dialogs.errors.isEmpty(), qPrintable(f->dialogs.all.join('|')));
    QCOMPARE(f->dialogs.notices, QStringList{kSaved});
    QCOMPARE(DmDados->cdsAnimalTemp->RecordCount(), 0);
    QVERIFY(w.btnIncluir->isEnabled());
    QCOMPARE(f->scalar(QStringLiteral("select count(*) from animal;")), QString::number(kRows));
    QCOMPARE(f->scalar(QStringLiteral("select count(distinct tag) from animal;")), QString::number(kRows));
    w.close();
    f.reset();   // the data module lets go of a dead connection
}

// While it lives, this process cannot write a file past `bytes`: a write there fails as on a
// full disk (SIGXFSZ ignored, the write answers EFBIG).
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lower = m_old;
        lower.rlim_cur = rlim_t(bytes);
        m_set = setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    bool isSet() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_signal)(int) = nullptr;
    bool m_set = false;
};

void TestFaults::fileCannotGrowDuringABatchSave()
{
    constexpr int kRows = 20000;
    DmFixture f;
    QVERIFY(f.isValid());
    f.isql(QStringLiteral("insert into fazenda values (1, 'BOA VISTA'); set generator gen_animal to 10;"));
    TFrmAnimal w;
    w.show();
    fillBatch(w, kRows);
    f.dialogs.clear();
    {
        // The batch needs more pages than the file has: it must grow, and cannot.
        FileSizeLimit full(QFileInfo(f.db.path()).size());
        QVERIFY(full.isSet());
        w.btnSalvar->click();
    }
    QVERIFY2(!f.dialogs.notices.contains(kSaved), qPrintable(f.dialogs.all.join('|')));
    QVERIFY2(f.dialogs.errors.size() == 1, qPrintable(f.dialogs.all.join('|')));
    QVERIFY2(f.dialogs.errors[0].startsWith(QStringLiteral("O arquivo do banco de dados não pôde ser lido ou gravado")),
             qPrintable(f.dialogs.errors[0]));
    // The window keeps its batch; nothing of it is stored.
    QVERIFY(w.btnSalvar->isEnabled());
    QCOMPARE(DmDados->cdsAnimalTemp->RecordCount(), kRows);
    QCOMPARE(DmDados->cdsAnimal->RecordCount(), 0);
    QCOMPARE(f.scalar(QStringLiteral("select count(*) from animal;")), QStringLiteral("0"));

    // Room again: the next Salvar stores the batch, once.
    f.dialogs.clear();
    w.btnSalvar->click();
    QCOMPARE(f.dialogs.all, QStringList{kSaved});
    QCOMPARE(DmDados->cdsAnimalTemp->RecordCount(), 0);
    QCOMPARE(f.scalar(QStringLiteral("select count(*) from animal;")), QString::number(kRows));
    QCOMPARE(f.scalar(QStringLiteral("select count(distinct tag) from animal;")), QString::number(kRows));
    w.close();
}

void TestFaults::applicationKilledDuringABatchSave_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("embedded") << false;
    QTest::newRow("server") << true;
}

void TestFaults::applicationKilledDuringABatchSave()
{
    QFETCH(bool, server);
    if (server && TestDb::serverAddress().isEmpty())
        QSKIP(kNoServerSkip);
    TestDb db(server ? TestDb::Where::Server : TestDb::Where::Embedded);
    QVERIFY(db.isValid());
    db.isql(QStringLiteral("insert into fazenda values (1, 'BOA VISTA'); set generator gen_animal to 10;"));

    {
        HeldBatchSave save(db);
        OperatorProcess& op = save.op;
        QVERIFY2(save.start(), qPrintable(op.lines().join('\n')));
        ::kill(pid_t(op.pid()), SIGKILL);
        QVERIFY(op.finish());
        QCOMPARE(op.process().exitStatus(), QProcess::CrashExit);
        QVERIFY2(op.linesStartingWith(QStringLiteral("saved")).isEmpty(), "the batch was stored before the kill");
        save.release();
    }
    QVERIFY(generator(db) > 10);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from animal;")), QStringLiteral("0"));

    // The database serves the next operator: a batch of one is stored.
    ScriptedDialogs dialogs;
    TDmDados module(db.params(), nullptr);
    DmDados = &module;
    {
        TFrmAnimal w;
        w.show();
        fillBatch(w, 1);
        w.btnSalvar->click();
        QCOMPARE(dialogs.notices.last(), kSaved);
    }
    DmDados = nullptr;
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from animal;")), QStringLiteral("1"));
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
