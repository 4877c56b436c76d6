// The cached dataset layer on a real database: states, moving, the change log, its signals,
// and ApplyUpdates with rows changed behind its back or refused, and why.
#include <QSignalSpy>
#include <QtTest>

#include "TestDb.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetError.h"
#include "dataset/DataSetProvider.h"
#include "db/Connection.h"

using namespace ds;

class TestDataSet : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<db::Connection> m_conn;
    std::unique_ptr<DataSetProvider> m_provider;
    std::unique_ptr<ClientDataSet> m_cds;
    Field* m_id = nullptr;
    Field* m_nome = nullptr;

    QString stored() const
    {
        return m_db->scalar(QStringLiteral("select cast(list(id || '=' || coalesce(nome, '<null>'), ',') as varchar(2000)) from (select * from fazenda order by id);"));
    }

private slots:
    void init()
    {
        m_db = std::make_unique<TestDb>();
        m_db->isql(QStringLiteral("insert into fazenda values (1, 'A'); insert into fazenda values (2, 'B'); insert into fazenda values (3, 'C');"));
        m_conn = m_db->connect();
        m_provider = std::make_unique<DataSetProvider>(m_conn.get(), QStringLiteral("dsp"),
            QStringList{QStringLiteral("select * from fazenda"), QStringLiteral("order by id")}, QStringLiteral("fazenda"));
        m_cds = std::make_unique<ClientDataSet>(QStringLiteral("cds"));
        m_cds->setProvider(m_provider.get());
        m_id = m_cds->addField(QStringLiteral("ID"), FieldType::Integer);
        m_id->setRequired(true);
        m_id->setDisplayLabel(QStringLiteral("Id"));
        m_nome = m_cds->addField(QStringLiteral("NOME"), FieldType::String, 60);
        m_cds->Open();
    }
    void cleanup()
    {
        m_cds.reset();
        m_provider.reset();
        m_conn.reset();
        m_db.reset();
    }

    void opensOnFirstRowAndWalksToEof()
    {
        QCOMPARE(m_cds->State(), DataSetState::Browse);
        QCOMPARE(m_cds->RecordCount(), 3);
        QStringList seen;
        for (m_cds->First(); !m_cds->Eof(); m_cds->Next())
            seen << m_nome->asString();
        QCOMPARE(seen, QStringList({"A", "B", "C"}));
        m_cds->Prior();
        QCOMPARE(m_id->asInteger(), 2);
        m_cds->Close();
        QVERIFY(!m_cds->Active());
        QCOMPARE(m_cds->RecordCount(), 0);
    }

    void appendPostCancelEditDelete()
    {
        m_cds->Append();
        QCOMPARE(m_cds->State(), DataSetState::Insert);
        QCOMPARE(m_cds->RecordCount(), 3);   // the new row counts once posted
        QCOMPARE(m_cds->visibleRowCount(), 4);
        m_nome->setAsString(QStringLiteral("D"));
        QVERIFY_THROWS_EXCEPTION(DataSetError, m_cds->Post());   // ID is required
        m_id->setAsInteger(4);
        m_cds->Post();
        QCOMPARE(m_cds->State(), DataSetState::Browse);
        QCOMPARE(m_cds->RecordCount(), 4);

        m_cds->First();
        m_cds->Edit();
        m_nome->setAsString(QStringLiteral("CHANGED"));
        m_cds->Cancel();
        QCOMPARE(m_nome->asString(), QStringLiteral("A"));

        m_cds->Append();
        m_cds->Cancel();
        QCOMPARE(m_cds->RecordCount(), 4);
        QCOMPARE(m_id->asInteger(), 1);   // back on the row that was current

        m_cds->Delete();
        QCOMPARE(m_cds->RecordCount(), 3);
        QCOMPARE(m_id->asInteger(), 2);
        QCOMPARE(m_cds->ChangeCount(), 2);   // the insert and the delete
    }

    void assigningOutsideEditIsAnError()
    {
        QVERIFY_THROWS_EXCEPTION(DataSetError, m_nome->setAsString(QStringLiteral("X")));
    }

    void badValuesAreRefusedAndNothingChanges_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("letters in a number") << 0 << QVariant(QStringLiteral("12a"));
        QTest::newRow("decimal") << 0 << QVariant(QStringLiteral("1.5"));
        QTest::newRow("beyond 32 bits") << 0 << QVariant(QStringLiteral("2147483648"));
        QTest::newRow("61 characters") << 1 << QVariant(QString(61, QLatin1Char('X')));
        QTest::newRow("61 accented") << 1 << QVariant(QString(61, QChar(0x00C7)));
    }
    void badValuesAreRefusedAndNothingChanges()
    {
        QFETCH(int, field);
        QFETCH(QVariant, value);
        m_cds->Edit();
        QVERIFY_THROWS_EXCEPTION(DataSetError, m_cds->field(field)->setValue(value));
        QCOMPARE(m_id->asInteger(), 1);
        QCOMPARE(m_nome->asString(), QStringLiteral("A"));
        QVERIFY(!m_cds->Modified());
    }

    void editOnEmptyBeginsInsert()
    {
        m_cds->EmptyDataSet();
        QVERIFY(m_cds->IsEmpty());
        m_cds->Edit();
        QCOMPARE(m_cds->State(), DataSetState::Insert);
    }

    void applyWritesInsertsChangesAndDeletes()
    {
        m_cds->Append();
        m_id->setAsInteger(10);
        m_nome->setAsString(QStringLiteral("SÃO JOÃO"));
        m_cds->Post();
        m_cds->First();
        m_cds->Edit();
        m_nome->setAsString(QStringLiteral("D'AVILA"));
        m_cds->Post();
        m_cds->Next();
        m_cds->Delete();
        QCOMPARE(m_cds->ApplyUpdates(0), 0);
        QCOMPARE(m_cds->ChangeCount(), 0);
        QCOMPARE(stored(), QStringLiteral("1=D'AVILA,3=C,10=SÃO JOÃO"));
    }

    // A row changed or deleted by another program since it was read fails; with MaxErrors 0
    // nothing at all is written, with -1 the others are kept. Failed rows stay pending.
    void rowsChangedBehindItsBack_data()
    {
        QTest::addColumn<int>("maxErrors");
        QTest::addColumn<QString>("behind");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("pending");
        QTest::newRow("0, changed") << 0 << "update fazenda set nome = 'OTHER' where id = 2;" << "1=A,2=OTHER,3=C" << 3;
        QTest::newRow("0, deleted") << 0 << "delete from fazenda where id = 2;" << "1=A,3=C" << 3;
        QTest::newRow("-1, changed") << -1 << "update fazenda set nome = 'OTHER' where id = 2;" << "1=A1,2=OTHER,3=C3" << 1;
        QTest::newRow("-1, deleted") << -1 << "delete from fazenda where id = 2;" << "1=A1,3=C3" << 1;
    }
    void rowsChangedBehindItsBack()
    {
        QFETCH(int, maxErrors);
        QFETCH(QString, behind);
        QFETCH(QString, expected);
        QFETCH(int, pending);
        for (m_cds->First(); !m_cds->Eof(); m_cds->Next()) {
            m_cds->Edit();
            m_nome->setAsString(m_nome->asString() + QString::number(m_id->asInteger()));
            m_cds->Post();
        }
        m_db->isql(behind);
        QCOMPARE(m_cds->ApplyUpdates(maxErrors), 1);
        QCOMPARE(stored(), expected);
        QCOMPARE(m_cds->ChangeCount(), pending);
    }

    void explicitTransactionIsLeftToItsOwner()
    {
        auto tx = m_conn->BeginTransaction();
        m_cds->Append();
        m_id->setAsInteger(20);
        m_cds->Post();
        QCOMPARE(m_cds->ApplyUpdates(0), 0);
        QCOMPARE(stored(), QStringLiteral("1=A,2=B,3=C"));   // not committed by the provider
        m_conn->RollbackFreeAndNil(tx);
        QCOMPARE(stored(), QStringLiteral("1=A,2=B,3=C"));
    }

    void duplicateKeyIsARefusedRowNotAnError()
    {
        m_cds->Append();
        m_id->setAsInteger(1);
        m_cds->Post();
        QCOMPARE(m_cds->ApplyUpdates(-1), 1);
        QCOMPARE(m_cds->ChangeCount(), 1);
    }

    // Each refused row is kept with the change and the database's reason; a row no longer
    // as read has no code of Firebird's.
    void refusalsKeepTheReason_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("op");
        QTest::addColumn<bool>("byFirebird");
        QTest::addColumn<bool>("foreignKey");
        QTest::newRow("changed behind its back") << "modify" << int(ClientDataSet::Change::Modify) << false << false;
        QTest::newRow("duplicate key") << "insert" << int(ClientDataSet::Change::Insert) << true << false;
        QTest::newRow("farm with animals") << "delete" << int(ClientDataSet::Change::Delete) << true << true;
    }
    void refusalsKeepTheReason()
    {
        QFETCH(QString, change);
        QFETCH(int, op);
        QFETCH(bool, byFirebird);
        QFETCH(bool, foreignKey);
        m_db->isql(QStringLiteral("insert into animal values (1, '10', 2); update fazenda set nome = 'OTHER' where id = 2;"));
        m_cds->First();
        m_cds->Edit();
        m_nome->setAsString(QStringLiteral("A1"));   // written: refusals do not stop the others
        m_cds->Post();
        m_cds->Next();
        if (change == QLatin1String("modify")) {
            m_cds->Edit();
            m_nome->setAsString(QStringLiteral("MINE"));
            m_cds->Post();
        } else if (change == QLatin1String("insert")) {
            m_cds->Append();
            m_id->setAsInteger(3);
            m_cds->Post();
        } else {
            m_db->isql(QStringLiteral("update fazenda set nome = 'B' where id = 2;"));
            m_cds->Delete();
        }
        const quint32 refusedRow = m_cds->changeOrder().back();

        QCOMPARE(m_cds->ApplyUpdates(-1), 1);
        QCOMPARE(m_cds->refusals().size(), size_t(1));
        const ClientDataSet::Refusal& r = m_cds->refusals().front();
        QCOMPARE(r.rowId, refusedRow);
        QCOMPARE(int(r.change.op), op);
        QCOMPARE(r.reason.code() != 0, byFirebird);
        QCOMPARE(r.reason.isForeignKeyViolation(), foreignKey);
        QVERIFY(!QByteArray(r.reason.what()).isEmpty());
        QCOMPARE(m_cds->changeOrder(), std::vector<quint32>{refusedRow});

        // The next apply speaks only of itself.
        m_cds->Close();
        m_cds->Open();
        m_cds->Append();
        m_id->setAsInteger(40);
        m_cds->Post();
        QCOMPARE(m_cds->ApplyUpdates(0), 0);
        QVERIFY(m_cds->refusals().empty());
    }

    // New rows are stored a block at a time; a bad row is still refused alone, with its
    // reason, and the rows around it are stored unless the apply gives up.
    void insertBlocksRefuseOnlyTheBadRow_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("bad");
        QTest::addColumn<bool>("byCheck");   // else its key is stored already
        QTest::addColumn<int>("maxErrors");
        QTest::newRow("first of 70") << 70 << 0 << false << -1;
        QTest::newRow("middle of 70") << 70 << 40 << false << -1;
        QTest::newRow("last of 70") << 70 << 69 << false << -1;
        QTest::newRow("middle of 5") << 5 << 2 << false << -1;
        QTest::newRow("middle of 70, given up") << 70 << 40 << false << 0;
        QTest::newRow("refused by the check") << 70 << 40 << true << -1;
    }
    void insertBlocksRefuseOnlyTheBadRow()
    {
        QFETCH(int, rows);
        QFETCH(int, bad);
        QFETCH(bool, byCheck);
        QFETCH(int, maxErrors);
        if (byCheck)
            m_provider->setBeforeUpdateRecord([bad] {
                return [bad](db::Transaction&, const ClientDataSet::Change& c) -> std::optional<db::DbError> {
                    if (c.newValues[0].toInt() == 100 + bad)
                        return db::DbError("refused by the check");
                    return std::nullopt;
                };
            });
        long long sum = 0;
        for (int r = 0; r < rows; ++r) {
            m_cds->Append();
            m_id->setAsInteger(r == bad && !byCheck ? 2 : 100 + r);
            m_nome->setAsString(QStringLiteral("N%1").arg(r));
            m_cds->Post();
            if (r != bad)
                sum += 100 + r;
        }
        const quint32 badRow = m_cds->changeOrder()[size_t(bad)];

        QCOMPARE(m_cds->ApplyUpdates(maxErrors), 1);
        QCOMPARE(m_cds->refusals().size(), size_t(1));
        QCOMPARE(m_cds->refusals().front().rowId, badRow);
        QCOMPARE(m_cds->refusals().front().reason.code() != 0, !byCheck);
        const QString kept = maxErrors == -1 ? QStringLiteral("%1:%2").arg(rows - 1).arg(sum) : QStringLiteral("0:");
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) || ':' || coalesce(sum(id), '') from fazenda where id >= 100;")), kept);
        if (maxErrors == -1) {
            QCOMPARE(m_db->scalar(QStringLiteral("select nome from fazenda where id = 101;")), bad == 1 ? QString() : QStringLiteral("N1"));
            QCOMPARE(m_cds->changeOrder(), std::vector<quint32>{badRow});
        }
    }

    void refreshKeepsTheCurrentRowByKey()
    {
        m_cds->Last();
        m_db->isql(QStringLiteral("insert into fazenda values (0, 'ZERO');"));
        m_cds->Refresh();
        QCOMPARE(m_cds->RecordCount(), 4);
        QCOMPARE(m_id->asInteger(), 3);
    }

    void findRowMatchesTypedValues_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("row");
        QTest::newRow("number") << "ID" << QVariant(3) << 2;
        QTest::newRow("number as text") << "ID" << QVariant(QStringLiteral("4")) << 3;
        QTest::newRow("number absent") << "ID" << QVariant(0) << -1;
        QTest::newRow("accented text") << "NOME" << QVariant(QStringLiteral("SÃO JOÃO")) << 4;
        QTest::newRow("text differs in case") << "NOME" << QVariant(QStringLiteral("são joão")) << -1;
        QTest::newRow("null never matches") << "NOME" << QVariant() << -1;
    }
    void findRowMatchesTypedValues()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(int, row);
        m_db->isql(QStringLiteral("insert into fazenda values (4, null); insert into fazenda values (5, 'SÃO JOÃO');"));
        m_cds->Refresh();
        QCOMPARE(m_cds->findRow(m_cds->findField(field)->index(), value), row);
    }

    void disabledControlsHearOneResetAtTheEnd()
    {
        QSignalSpy aboutToReset(m_cds.get(), &ClientDataSet::aboutToReset);
        QSignalSpy reset(m_cds.get(), &ClientDataSet::reset);
        QSignalSpy added(m_cds.get(), &ClientDataSet::rowAdded);
        QSignalSpy current(m_cds.get(), &ClientDataSet::currentChanged);
        {
            ControlsDisabled quiet(m_cds.get());
            ControlsDisabled nested(m_cds.get());
            for (int id = 10; id < 13; ++id) {
                m_cds->Append();
                m_id->setAsInteger(id);
                m_cds->Post();
            }
            QCOMPARE(aboutToReset.count(), 1);
            QCOMPARE(reset.count(), 0);
        }
        QCOMPARE(reset.count(), 1);
        QCOMPARE(added.count(), 0);
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.first().first().toInt(), 5);
        QCOMPARE(m_cds->RecordCount(), 6);
    }

    void signalsFollowTheVisibleRows()
    {
        QSignalSpy added(m_cds.get(), &ClientDataSet::rowAdded);
        QSignalSpy removed(m_cds.get(), &ClientDataSet::rowRemoved);
        m_cds->Append();
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.first().first().toInt(), 3);
        m_cds->Cancel();
        QCOMPARE(removed.count(), 1);
        m_cds->Append();
        QSignalSpy field(m_cds.get(), &ClientDataSet::fieldChanged);
        QSignalSpy row(m_cds.get(), &ClientDataSet::rowChanged);
        m_id->setAsInteger(9);
        // An assignment is one signal with its row and field; the row's signal is the post's.
        QCOMPARE(field.count(), 1);
        QCOMPARE(field.first().at(0).toInt(), 3);
        QCOMPARE(field.first().at(1).value<Field*>(), m_id);
        QCOMPARE(row.count(), 0);
        m_cds->Next();   // moving away posts the modified row
        QCOMPARE(row.count(), 1);
        QCOMPARE(row.first().first().toInt(), 3);
        QCOMPARE(field.count(), 1);
        QCOMPARE(m_cds->State(), DataSetState::Browse);
        QCOMPARE(m_cds->RecordCount(), 4);
        QCOMPARE(removed.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
