// The cached dataset layer on a real database: states, moving, the change log, its signals,
// the visible cells with the edit buffer, starting over, the background refresh, and
// ApplyUpdates with rows changed behind its back or refused, and why.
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

    // The rows as the dataset shows them, in the form of stored().
    QString shown() const
    {
        QStringList rows;
        for (int r = 0; r < m_cds->RecordCount(); ++r)
            rows << m_cds->textAt(r, 0) + QLatin1Char('=')
                    + (m_cds->cellAt(r, 1).isNull() ? QStringLiteral("<null>") : m_cds->textAt(r, 1));
        return rows.join(QLatin1Char(','));
    }

    static QString describe(const Cell& c)
    {
        switch (c.kind) {
        case Cell::Kind::Null:
            return QStringLiteral("null");
        case Cell::Kind::Integer:
            return QString::number(c.integer);
        case Cell::Kind::Text:
            return QLatin1Char('\'') + QString::fromUtf8(c.utf8.data(), qsizetype(c.utf8.size())) + QLatin1Char('\'');
        }
        return QString();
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

    // A visible cell is the edit buffer's for the row being edited or appended, and the
    // stored row's for every other.
    void visibleCellsReadTheEditBuffer_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("editing");
        QTest::newRow("stored integer") << "browse" << 1 << 0 << "2" << false;
        QTest::newRow("stored text") << "browse" << 1 << 1 << "'B'" << false;
        QTest::newRow("edited text") << "edit" << 0 << 1 << "'SÃO JOÃO'" << true;
        QTest::newRow("edited row, untouched field") << "edit" << 0 << 0 << "1" << true;
        QTest::newRow("another row while editing") << "edit" << 1 << 1 << "'B'" << false;
        QTest::newRow("field cleared in the edit") << "clear" << 0 << 1 << "null" << true;
        QTest::newRow("appended row") << "append" << 3 << 0 << "9" << true;
        QTest::newRow("appended row, untouched field") << "append" << 3 << 1 << "null" << true;
        QTest::newRow("last stored row while appending") << "append" << 2 << 1 << "'C'" << false;
        QTest::newRow("past the rows") << "browse" << 3 << 0 << "null" << false;
        QTest::newRow("before the rows") << "browse" << -1 << 0 << "null" << false;
    }
    void visibleCellsReadTheEditBuffer()
    {
        QFETCH(QString, action);
        QFETCH(int, row);
        QFETCH(int, field);
        QFETCH(QString, cell);
        QFETCH(bool, editing);
        if (action == QLatin1String("edit")) {
            m_cds->Edit();
            m_nome->setAsString(QStringLiteral("SÃO JOÃO"));
        } else if (action == QLatin1String("clear")) {
            m_cds->Edit();
            m_nome->clear();
        } else if (action == QLatin1String("append")) {
            m_cds->Append();
            m_id->setAsInteger(9);
        }
        QCOMPARE(describe(m_cds->cellAt(row, field)), cell);
        QCOMPARE(m_cds->isEditing(row), editing);
        QCOMPARE(m_cds->isEditing(), action != QLatin1String("browse"));
        const QString text = cell == QLatin1String("null") ? QString() : QString(cell).remove(QLatin1Char('\''));
        QCOMPARE(m_cds->textAt(row, field), text);
        // What a report counts: the row being appended is one of the list's.
        QCOMPARE(m_cds->expectedRowCount(), m_cds->visibleRowCount());
    }

    // CreateDataSet, Open, Close and EmptyDataSet start over alike: no row, change, edit or
    // refresh of before is left, and the views hear one reset, then the state if it changed
    // and the current row.
    void everyWayOfStartingOverDropsTheSame_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("resets");
        QTest::addColumn<int>("stateSignals");
        QTest::newRow("CreateDataSet") << "create" << int(DataSetState::Browse) << 0 << 2 << 2;   // closes first
        QTest::newRow("Open") << "open" << int(DataSetState::Browse) << 3 << 1 << 1;
        QTest::newRow("Close") << "close" << int(DataSetState::Inactive) << 0 << 1 << 1;
        QTest::newRow("EmptyDataSet") << "empty" << int(DataSetState::Browse) << 0 << 1 << 0;
    }
    void everyWayOfStartingOverDropsTheSame()
    {
        QFETCH(QString, operation);
        QFETCH(int, state);
        QFETCH(int, rows);
        QFETCH(int, resets);
        QFETCH(int, stateSignals);
        m_cds->Last();
        m_cds->Edit();
        m_nome->setAsString(QStringLiteral("PENDING"));
        m_cds->Post();
        m_cds->refreshInBackground();
        if (operation == QLatin1String("open"))
            m_cds->Close();
        QSignalSpy aboutToReset(m_cds.get(), &ClientDataSet::aboutToReset);
        QSignalSpy reset(m_cds.get(), &ClientDataSet::reset);
        QSignalSpy stateChanged(m_cds.get(), &ClientDataSet::stateChanged);
        QSignalSpy current(m_cds.get(), &ClientDataSet::currentChanged);
        if (operation == QLatin1String("create"))
            m_cds->CreateDataSet();
        else if (operation == QLatin1String("open"))
            m_cds->Open();
        else if (operation == QLatin1String("close"))
            m_cds->Close();
        else
            m_cds->EmptyDataSet();
        QCOMPARE(int(m_cds->State()), state);
        QCOMPARE(m_cds->RecordCount(), rows);
        QCOMPARE(m_cds->ChangeCount(), 0);
        QVERIFY(!m_cds->Modified());
        QVERIFY(!m_cds->refreshing());
        QVERIFY(m_cds->fetchComplete());
        QCOMPARE(m_cds->RecNo(), rows > 0 ? 0 : -1);
        QCOMPARE(m_cds->Eof(), rows == 0);
        QCOMPARE(aboutToReset.count(), resets);
        QCOMPARE(reset.count(), resets);
        QCOMPARE(stateChanged.count(), stateSignals);
        QVERIFY(!current.isEmpty());
        QCOMPARE(current.last().first().toInt(), m_cds->RecNo());
        if (rows > 0)
            QCOMPARE(shown(), QStringLiteral("1=A,2=B,3=C"));
    }

    // A background refresh takes its rows only when the list is quiet: not while a row is
    // edited, a change is pending or the controls are disabled. A write meanwhile makes it
    // begin again, so the rows it brings are never older than the list's own.
    void aRefreshWaitsForAQuietList_data()
    {
        QTest::addColumn<QString>("hold");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a row being edited") << "edit" << "1=A,2=B,3=OTHER";
        QTest::newRow("a pending change, then applied") << "pending" << "1=MINE,2=B,3=OTHER";
        QTest::newRow("controls disabled") << "disabled" << "1=A,2=B,3=OTHER";
    }
    void aRefreshWaitsForAQuietList()
    {
        QFETCH(QString, hold);
        QFETCH(QString, expected);
        m_db->isql(QStringLiteral("update fazenda set nome = 'OTHER' where id = 3;"));
        QSignalSpy finished(m_cds.get(), &ClientDataSet::fetchFinished);
        m_cds->refreshInBackground();
        QVERIFY(m_cds->refreshing());
        if (hold == QLatin1String("edit")) {
            m_cds->Edit();
        } else if (hold == QLatin1String("pending")) {
            m_cds->Edit();
            m_nome->setAsString(QStringLiteral("MINE"));
            m_cds->Post();
        } else {
            m_cds->DisableControls();
        }
        QTest::qWait(200);   // time enough to read three rows
        QVERIFY(m_cds->refreshing());
        QCOMPARE(m_cds->textAt(2, 1), QStringLiteral("C"));
        QCOMPARE(finished.count(), 0);

        if (hold == QLatin1String("edit"))
            m_cds->Cancel();
        else if (hold == QLatin1String("pending"))
            QCOMPARE(m_cds->ApplyUpdates(0), 0);
        else
            m_cds->EnableControls();
        QTRY_VERIFY(!m_cds->refreshing());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(shown(), expected);
        QCOMPARE(stored(), expected);
        QCOMPARE(m_cds->RecNo(), 0);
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
