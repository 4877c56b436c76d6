// Operators sharing one Firebird server on loopback: several processes storing batches at
// once, batches meeting another operator's farm changes and deletes, two operators changing one farm, two adding one new farm name, and a save that
// meets a row another transaction holds locked. Skipped when no test server runs
// (QUORVEL_TEST_SERVER), but for the new name, also tried on a shared embedded database.
#include <QtTest>
#include <QToolButton>

#include "AnimalNotices.h"
#include "DmFixture.h"
#include "OperatorProcess.h"
#include "Typing.h"
#include "ui/DBEdit.h"
#include "views/Refusals.h"
#include "views/ViewAnimal.h"
#include "views/ViewFazenda.h"

namespace {

using namespace notices;

qint64 nowNs()
{
    return QDateTime::currentMSecsSinceEpoch() * 1000000;
}

// Another client's transaction, in isql-fb, that runs `sql`, holds what it touched for a
// while, notes the time and then ends with `end`.
class LockHolder {
public:
    LockHolder(const TestDb& db, const QString& sql, const QString& end)
        : m_stamp(m_dir.filePath(QStringLiteral("ended"))), m_go(m_dir.filePath(QStringLiteral("go")))
    {
        // The transaction ends two seconds after go(), however long the start took.
        const QString script = QStringLiteral(
            "(echo \"set transaction read committed record_version wait; %1\"; "
            "while [ ! -e '%5' ]; do sleep 0.05; done; sleep 2; "
            "date +%s%N > '%2'; echo \"%3;\") | isql-fb -q -ch UTF8 '%4'")
                                   .arg(sql, m_stamp, end, db.path(), m_go);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    }
    ~LockHolder()
    {
        go();
        m_process.waitForFinished(30000);
    }
    // Starts the two seconds after which the transaction ends.
    void go()
    {
        QFile f(m_go);
        f.open(QIODevice::WriteOnly);
    }
    // When the other transaction ended (nanoseconds since the epoch); 0 while it runs.
    qint64 endedAt() const
    {
        QFile f(m_stamp);
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
    }
    QString output()
    {
        go();
        m_process.waitForFinished(30000);
        return QString::fromUtf8(m_process.readAll());
    }

private:
    QTemporaryDir m_dir;
    QString m_stamp;
    QString m_go;
    QProcess m_process;
};

// Whether another transaction holds the farm's row: a no-wait update of it conflicts.
bool farmRowLocked(const TestDb& db, int farm)
{
    const QString out = db.isql(QStringLiteral("set transaction read committed record_version no wait;\n"
                                               "update fazenda set nome = nome where id = %1;\nrollback;")
                                    .arg(farm));
    return out.contains(QLatin1String("lock conflict")) || out.contains(QLatin1String("deadlock"));
}

} // namespace

class TestConcurrency : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (TestDb::serverAddress().isEmpty() && QTest::currentDataTag() != QLatin1String("shared embedded"))
            QSKIP(kNoServerSkip);
    }

    void fourOperatorsStoreBatchesAtOnce();
    void batchesMeetFarmChangesAndDeletes();
    void twoOperatorsChangeOneFarm_data();
    void twoOperatorsChangeOneFarm();
    void twoOperatorsAddOneName_data();
    void twoOperatorsAddOneName();
    void saveMeetsALockedRow_data();
    void saveMeetsALockedRow();
};

// Four processes, each 25 batches of 40 animals through the animal window's batch save;
// the table refuses one tag of each operator's 13th batch, so that batch must be absent.
void TestConcurrency::fourOperatorsStoreBatchesAtOnce()
{
    constexpr int kOperators = 4, kBatches = 25, kRows = 40, kRefusedBatch = 12;
    TestDb db(TestDb::Where::Server);
    QVERIFY(db.isValid());
    db.isql(QStringLiteral("insert into fazenda values (1, 'PRIMEIRA'); insert into fazenda values (2, 'SEGUNDA');"
                           "alter table animal add constraint ck_tag check (mod(cast(tag as integer), 1000) <> %1);")
                .arg(kRefusedBatch * kRows + 19));

    // Operator w stores tags (w+1)*100000 + batch*40 + row, on farm w%2 + 1.
    std::vector<std::unique_ptr<OperatorProcess>> ops;
    for (int w = 0; w < kOperators; ++w)
        ops.push_back(std::make_unique<OperatorProcess>(QStringList{
            QStringLiteral("batch"), db.path(), QString::number(kBatches), QString::number(kRows),
            QString::number(w % 2 + 1), QString::number((w + 1) * 100000)}));
    for (auto& op : ops)
        QVERIFY2(op->waitForLine(QStringLiteral("ready")), qPrintable(op->lines().join('\n')));
    for (auto& op : ops)
        op->go();
    int savedBatches = 0;
    for (auto& op : ops) {
        QVERIFY2(op->finish(), "an operator did not finish in time");
        QCOMPARE(op->process().exitCode(), 0);
        const QStringList total = op->linesStartingWith(QStringLiteral("total saved "));
        QCOMPARE(total.size(), 1);
        // Told of the refused batch, and of nothing else.
        QCOMPARE(op->linesStartingWith(QStringLiteral("refused")),
                 QStringList{QStringLiteral("refused %1: Houve falhas ao gravar os registros.").arg(kRefusedBatch)});
        QVERIFY2(op->linesStartingWith(QStringLiteral("error")).isEmpty(), qPrintable(op->lines().join('\n')));
        savedBatches += total.first().mid(12).toInt();
    }
    QCOMPARE(savedBatches, kOperators * (kBatches - 1));
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from animal where mod(cast(tag as integer), 100000) / %1 = %2;")
                           .arg(kRows)
                           .arg(kRefusedBatch)),
             QStringLiteral("0"));

    const auto scalar = [&](const QString& sql) { return db.scalar(sql); };
    // No key twice, no tag twice, and as many animals as the batches said were stored.
    QCOMPARE(scalar(QStringLiteral("select count(*) || ':' || count(distinct id) || ':' || count(distinct tag) from animal;")),
             QStringLiteral("%1:%1:%1").arg(savedBatches * kRows));
    QCOMPARE(scalar(QStringLiteral("select count(*) from animal where id > gen_id(gen_animal, 0);")), QStringLiteral("0"));
    // Every batch whole: 40 animals of one operator's batch or none.
    const QString batchOf = QStringLiteral("cast(tag as integer) / 100000, mod(cast(tag as integer), 100000) / 40");
    QCOMPARE(scalar(QStringLiteral("select count(*) from (select count(*) as n from animal group by %1) where n <> %2;")
                        .arg(batchOf)
                        .arg(kRows)),
             QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from (select count(*) as n from animal group by %1);").arg(batchOf)),
             QString::number(savedBatches));
    // Each animal on its operator's farm, with keys drawn in buffer order.
    QCOMPARE(scalar(QStringLiteral("select count(*) from animal where fazenda <> mod(cast(tag as integer) / 100000 - 1, 2) + 1;")),
             QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from animal a join animal b on cast(a.tag as integer) / 40 = cast(b.tag as integer) / 40 "
                                   "and cast(a.tag as integer) < cast(b.tag as integer) and a.id > b.id;")),
             QStringLiteral("0"));
    // The operators really worked at once: their key ranges overlap.
    const QString overlapping = scalar(QStringLiteral(
        "with r as (select cast(tag as integer) / 100000 as w, min(id) as lo, max(id) as hi from animal group by 1) "
        "select count(*) from r x join r y on x.w < y.w and x.lo < y.hi and y.lo < x.hi;"));
    QVERIFY2(overlapping.toInt() > 0, qPrintable(db.isql(QStringLiteral("select cast(tag as integer) / 100000 as w, min(id), max(id) from animal group by 1;"))));
}

// Three processes store batches, one on each of three farms, while this operator, in the
// farm window, deletes the third farm as they start, then renames the first two and tries to
// delete the second over and over. The reference from ANIMAL to FAZENDA is dropped, so only
// the program keeps animals on stored farms.
void TestConcurrency::batchesMeetFarmChangesAndDeletes()
{
    constexpr int kOperators = 3, kBatches = 8, kRows = 40;
    DmFixture f(TestDb::Where::Server);
    QVERIFY(f.isValid());
    f.isql(QStringLiteral("alter table animal drop constraint fk_animal_fazenda; commit;"
                          "insert into fazenda values (1, 'UM'); insert into fazenda values (2, 'DOIS');"
                          "insert into fazenda values (3, 'TRES');"));
    // Operator w stores tags (w+1)*100000 + batch*40 + row on farm w+1.
    std::vector<std::unique_ptr<OperatorProcess>> ops;
    for (int w = 0; w < kOperators; ++w)
        ops.push_back(std::make_unique<OperatorProcess>(QStringList{
            QStringLiteral("batch"), f.db.path(), QString::number(kBatches), QString::number(kRows),
            QString::number(w + 1), QString::number((w + 1) * 100000)}));
    for (auto& op : ops)
        QVERIFY2(op->waitForLine(QStringLiteral("ready")), qPrintable(op->lines().join('\n')));

    TFrmFazenda w;
    w.show();
    const auto goTo = [&](int id) {
        DmDados->cdsFazenda->First();
        while (DmDados->cdsFazendaID->asInteger() != id && !DmDados->cdsFazenda->Eof())
            w.btnProximo->click();
        return DmDados->cdsFazendaID->asInteger() == id;
    };
    for (auto& op : ops)
        op->go();
    QVERIFY(goTo(3));
    w.btnExcluir->click();
    // Farm 2 has animals once its operator's first batch is stored: from then on no delete may take it.
    QVERIFY2(ops[1]->waitForLine(QStringLiteral("saved 0")), qPrintable(ops[1]->lines().join('\n')));
    int round = 0;
    const auto running = [&] {
        return std::any_of(ops.begin(), ops.end(), [](auto& op) { return op->process().state() != QProcess::NotRunning; });
    };
    for (; running() && round < 200; ++round) {
        for (int farm : {1, 2}) {
            QVERIFY(goTo(farm));
            w.btnAlterar->click();
            w.DBEdit2->selectAll();
            typeText(w.DBEdit2, QStringLiteral("F%1 R%2").arg(farm).arg(round));
            w.btnSalvar->click();
            if (DmDados->cdsFazenda->State() != ds::DataSetState::Browse)
                w.btnCancelar->click();   // refused: another operator held the farm
        }
        QVERIFY(goTo(2));
        w.btnExcluir->click();
        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(f.dialogs.errors.join('|')));
        QTest::qWait(1);
    }
    QVERIFY2(round > 0, "the operators ended before the farms were changed");

    // The first two operators stored every batch; the third all of them or, when its farm
    // was deleted first, none.
    QStringList saved;
    for (auto& op : ops) {
        QVERIFY2(op->finish(), "an operator did not finish in time");
        QCOMPARE(op->process().exitCode(), 0);
        QVERIFY2(op->linesStartingWith(QStringLiteral("error")).isEmpty(), qPrintable(op->lines().join('\n')));
        saved << op->linesStartingWith(QStringLiteral("total saved ")).value(0).mid(12);
    }
    const bool thirdDeleted = f.scalar(QStringLiteral("select count(*) from fazenda where id = 3;")) == QLatin1String("0");
    QCOMPARE(saved, (QStringList{QString::number(kBatches), QString::number(kBatches),
                                 QString::number(thirdDeleted ? 0 : kBatches)}));
    QCOMPARE(f.scalar(QStringLiteral("select count(*) from fazenda where id in (1, 2);")), QStringLiteral("2"));
    const int batches = (kOperators - (thirdDeleted ? 1 : 0)) * kBatches;
    // Every batch whole, no key or tag twice, and no animal on a farm that is not stored.
    QCOMPARE(f.scalar(QStringLiteral("select count(*) || ':' || count(distinct id) || ':' || count(distinct tag) from animal;")),
             QStringLiteral("%1:%1:%1").arg(batches * kRows));
    QCOMPARE(f.scalar(QStringLiteral("select count(*) from (select count(*) as n from animal group by "
                                     "cast(tag as integer) / 100000, mod(cast(tag as integer), 100000) / %1) where n <> %1;")
                          .arg(kRows)),
             QStringLiteral("0"));
    QCOMPARE(f.scalar(QStringLiteral("select count(*) from animal a where not exists (select 1 from fazenda f where f.id = a.fazenda) "
                                     "or a.fazenda <> cast(a.tag as integer) / 100000;")),
             QStringLiteral("0"));
}

void TestConcurrency::twoOperatorsChangeOneFarm_data()
{
    QTest::addColumn<bool>("thisOneFirst");
    QTest::newRow("the other process saves second") << true;
    QTest::newRow("this window saves second") << false;
}

// Both operators read the farm and type a new name; the one who saves second is refused
// and told, and the first one's name stays.
void TestConcurrency::twoOperatorsChangeOneFarm()
{
    QFETCH(bool, thisOneFirst);
    DmFixture f(TestDb::Where::Server);
    QVERIFY(f.isValid());
    f.isql(QStringLiteral("insert into fazenda values (1, 'ORIGINAL'); insert into fazenda values (2, 'VIZINHA');"));

    OperatorProcess other({QStringLiteral("farm"), f.db.path(), QStringLiteral("1"), QStringLiteral("DO OUTRO")});
    QVERIFY2(other.waitForLine(QStringLiteral("ready")), qPrintable(other.lines().join('\n')));

    TFrmFazenda w;
    w.show();
    QCOMPARE(DmDados->cdsFazendaID->asInteger(), 1);
    w.btnAlterar->click();
    w.DBEdit2->selectAll();
    typeText(w.DBEdit2, QStringLiteral("minha"));

    if (thisOneFirst) {
        w.btnSalvar->click();
        QVERIFY2(f.dialogs.all.isEmpty(), qPrintable(f.dialogs.all.join('|')));
        other.go();
        QVERIFY(other.finish());
        const QStringList told = other.linesStartingWith(QStringLiteral("notice: "));
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].contains(QStringLiteral("\"DO OUTRO\" não foi gravada")), qPrintable(told[0]));
        QVERIFY(other.linesStartingWith(QStringLiteral("error")).isEmpty());
        QCOMPARE(f.scalar(QStringLiteral("select nome from fazenda where id = 1;")), QStringLiteral("MINHA"));
    } else {
        other.go();
        QVERIFY(other.finish());
        QVERIFY2(other.linesStartingWith(QStringLiteral("notice")).isEmpty() && other.linesStartingWith(QStringLiteral("error")).isEmpty(),
                 qPrintable(other.lines().join('\n')));
        w.btnSalvar->click();
        QCOMPARE(f.dialogs.notices.size(), 1);
        QVERIFY2(f.dialogs.notices[0].contains(QStringLiteral("\"MINHA\" não foi gravada")), qPrintable(f.dialogs.notices[0]));
        QVERIFY(f.dialogs.errors.isEmpty());
        QCOMPARE(f.scalar(QStringLiteral("select nome from fazenda where id = 1;")), QStringLiteral("DO OUTRO"));
        // The window stays on the same farm in edit mode, the typed name kept over what is stored,
        // so a second Salvar stores it.
        QCOMPARE(DmDados->cdsFazendaID->asInteger(), 1);
        QCOMPARE(DmDados->cdsFazenda->State(), ds::DataSetState::Edit);
        QCOMPARE(DmDados->cdsFazendaNOME->asString(), QStringLiteral("MINHA"));
        QCOMPARE(DmDados->cdsFazenda->ChangeCount(), 0);
        w.btnSalvar->click();
        QCOMPARE(f.dialogs.notices.size(), 1);
        QCOMPARE(f.scalar(QStringLiteral("select nome from fazenda where id = 1;")), QStringLiteral("MINHA"));
    }
    QCOMPARE(f.scalar(QStringLiteral("select count(*) || nome from fazenda where id = 2 group by nome;")), QStringLiteral("1VIZINHA"));
}

void TestConcurrency::twoOperatorsAddOneName_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("server") << true;
    QTest::newRow("shared embedded") << false;
}

// Two processes type the same new farm name and press Salvar together, round after round:
// each time one stores it and the other is told, and no name is stored twice.
void TestConcurrency::twoOperatorsAddOneName()
{
    QFETCH(bool, server);
    constexpr int kRounds = 15;
    TestDb db(server ? TestDb::Where::Server : TestDb::Where::Embedded);
    QVERIFY(db.isValid());
    const QStringList args{QStringLiteral("newfarms"), db.path(), QString::number(kRounds), QStringLiteral("GEMEA ")};
    OperatorProcess a(args), b(args);
    for (int r = 0; r < kRounds; ++r) {
        const QString ready = QStringLiteral("ready %1").arg(r), result = QStringLiteral("result %1:").arg(r);
        for (OperatorProcess* op : {&a, &b})
            QVERIFY2(op->waitForLine(ready), qPrintable(op->lines().join('\n')));
        a.go();
        b.go();
        QStringList told;
        for (OperatorProcess* op : {&a, &b}) {
            QVERIFY2(op->waitForLine(result), qPrintable(op->lines().join('\n')));
            told << op->lines().last().mid(result.size()).trimmed();
        }
        told.sort();
        QCOMPARE(told, (QStringList{QString(), QStringLiteral("Já existe uma fazenda chamada: \"GEMEA %1\". "
                                                              "O processo será encerrado!").arg(r)}));
    }
    QVERIFY(a.finish() && b.finish());
    QCOMPARE(db.scalar(QStringLiteral("select count(*) || ':' || count(distinct nome) from fazenda;")),
             QStringLiteral("%1:%1").arg(kRounds));
}

// What the other transaction does to the row, how it ends, and what the save then does.
void TestConcurrency::saveMeetsALockedRow_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("otherSql");
    QTest::addColumn<int>("lockedFarm");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("stored");

    QTest::newRow("batch: farm held, nothing changed") << "batch" << "update fazenda set nome = nome where id = 2;" << 2 << "commit" << true;
    QTest::newRow("batch: farm deleted") << "batch" << "delete from fazenda where id = 2;" << 2 << "commit" << false;
    QTest::newRow("batch: farm deleted, rolled back") << "batch" << "delete from fazenda where id = 2;" << 2 << "rollback" << true;
    QTest::newRow("farm: renamed") << "farm" << "update fazenda set nome = 'DELES' where id = 1;" << 1 << "commit" << false;
    QTest::newRow("farm: renamed, rolled back") << "farm" << "update fazenda set nome = 'DELES' where id = 1;" << 1 << "rollback" << true;
    QTest::newRow("farm: held, nothing changed") << "farm" << "update fazenda set nome = nome where id = 1;" << 1 << "commit" << true;
}

void TestConcurrency::saveMeetsALockedRow()
{
    QFETCH(QString, window);
    QFETCH(QString, otherSql);
    QFETCH(int, lockedFarm);
    QFETCH(QString, end);
    QFETCH(bool, stored);

    DmFixture f(TestDb::Where::Server);
    QVERIFY(f.isValid());
    f.isql(QStringLiteral("insert into fazenda values (1, 'PRIMEIRA'); insert into fazenda values (2, 'SEGUNDA');"));
    const bool batch = window == QLatin1String("batch");
    std::unique_ptr<TBase> w;
    if (batch) {
        auto* animal = new TFrmAnimal;
        w.reset(animal);
        w->show();
        animal->btnIncluir->click();
        // Two animals: the first on the free farm, the second on the one the other holds.
        DmDados->cdsAnimalTempTAG->setAsString(QStringLiteral("101"));
        DmDados->cdsAnimalTempFAZENDA->setAsInteger(1);
        DmDados->cdsAnimalTemp->Append();
        DmDados->cdsAnimalTempTAG->setAsString(QStringLiteral("102"));
        DmDados->cdsAnimalTempFAZENDA->setAsInteger(2);
        DmDados->cdsAnimalTemp->Post();
    } else {
        auto* farm = new TFrmFazenda;
        w.reset(farm);
        w->show();
        farm->btnAlterar->click();
        farm->DBEdit2->selectAll();
        typeText(farm->DBEdit2, QStringLiteral("MINHA"));
    }
    f.dialogs.clear();

    LockHolder other(f.db, otherSql, end);
    QDeadlineTimer deadline(20000);
    while (!farmRowLocked(f.db, lockedFarm) && !deadline.hasExpired())
        QTest::qWait(50);
    if (deadline.hasExpired())
        QFAIL(qPrintable(QStringLiteral("the other transaction never held the row: ") + other.output()));
    QCOMPARE(other.endedAt(), 0);

    other.go();
    w->btnSalvar->click();   // blocks until the other transaction ends
    const qint64 savedAt = nowNs();
    QVERIFY2(other.endedAt() != 0 && savedAt >= other.endedAt(), "the save did not wait for the other transaction");
    QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(f.dialogs.errors.join('|')));
    QCOMPARE(DmDados->Acesso->inTransaction(), nullptr);

    if (batch) {
        QCOMPARE(f.dialogs.notices, QStringList{stored ? kSaved : refusals::farmGone(lockedFarm)});
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from animal;")), stored ? QStringLiteral("2") : QStringLiteral("0"));
        QCOMPARE(DmDados->cdsAnimalTemp->RecordCount(), stored ? 0 : 2);   // a refused batch is kept for another try
    } else {
        const QString name = f.scalar(QStringLiteral("select nome from fazenda where id = 1;"));
        if (stored) {
            QVERIFY2(f.dialogs.notices.isEmpty(), qPrintable(f.dialogs.notices.join('|')));
            QCOMPARE(name, QStringLiteral("MINHA"));
        } else {
            QCOMPARE(f.dialogs.notices.size(), 1);
            QVERIFY2(f.dialogs.notices[0].contains(QStringLiteral("\"MINHA\" não foi gravada")), qPrintable(f.dialogs.notices[0]));
            QCOMPARE(name, QStringLiteral("DELES"));
            // The typed name is kept in the editor for another try.
            QCOMPARE(DmDados->cdsFazenda->State(), ds::DataSetState::Edit);
            QCOMPARE(DmDados->cdsFazendaNOME->asString(), QStringLiteral("MINHA"));
        }
    }
}

QTEST_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
