// The data module: created empty, the farm lookup on both FAZENDA fields, the batch buffer
// guard, and what its providers write.
#include <QtTest>

#include "DmFixture.h"
#include "data/DuplicateTags.h"
#include "dataset/Abort.h"
#include "dataset/DataSetError.h"
#include "ui/Dialogs.h"

using ds::DataSetState;

class TestDmDados : public TestOnBothDatabases {
    Q_OBJECT
public:
    using TestOnBothDatabases::TestOnBothDatabases;

private:
    std::unique_ptr<DmFixture> f;

    // Assigns through the field as a bound control would: Abort ends it silently.
    static bool assign(ds::Field* field, const QVariant& v)
    {
        try {
            field->setValue(v);
            return true;
        } catch (const ds::EAbort&) {
            return false;
        }
    }

private slots:
    void init()
    {
        f = std::make_unique<DmFixture>(m_where);
        if (!f->isValid())
            QSKIP(kNoServerSkip);
        // The module's rules say why they refuse; the animal window tells it as a notice.
        QObject::connect(DmDados, &TDmDados::ruleRefused, DmDados, [](const QString& why) { ui::Dialogs::current().notice(why); });
        f->isql(QStringLiteral("insert into fazenda values (1, 'SÃO JOÃO'); insert into fazenda values (2, 'D''AVILA');"
                               "insert into fazenda values (3, 'GONE'); commit; delete from fazenda where id = 3;"
                               "insert into animal values (1, '100', 1);"));
    }
    void cleanup() { f.reset(); }

    void createdOpenEmptyWhateverIsStored()
    {
        for (ds::ClientDataSet* d : {DmDados->cdsFazenda, DmDados->cdsAnimal, DmDados->cdsAnimalTemp}) {
            QVERIFY(d->Active());
            QCOMPARE(d->State(), DataSetState::Browse);
            QCOMPARE(d->RecordCount(), 0);
        }
        DmDados->cdsAnimal->Close();
        DmDados->cdsAnimal->Open();
        QCOMPARE(DmDados->cdsAnimal->RecordCount(), 1);
        QCOMPARE(DmDados->cdsAnimalNOME->asString(), QStringLiteral("SÃO JOÃO"));
    }

    // A stored animal without its key is refused, naming the field as the operator reads it;
    // a batch row, whose key the generator gives when it is saved, is taken without one.
    void onlyTheBatchTakesARowWithoutItsKey()
    {
        for (ds::ClientDataSet* d : {DmDados->cdsAnimal, DmDados->cdsAnimalTemp}) {
            d->Append();
            d->fieldByName(QStringLiteral("TAG"))->setAsString(QStringLiteral("7"));
            QVERIFY(assign(d->fieldByName(QStringLiteral("FAZENDA")), 1));
            QString refusal;
            try {
                d->Post();
            } catch (const ds::DataSetError& e) {
                refusal = QString::fromStdString(e.what());
                d->Cancel();
            }
            QCOMPARE(refusal, d == DmDados->cdsAnimal ? QStringLiteral("O campo 'Id' deve ter um valor.") : QString());
        }
        QCOMPARE(DmDados->cdsAnimalTemp->RecordCount(), 1);
    }

    // Both FAZENDA fields: a stored key brings its name; 0, a negative key or a deleted farm
    // shows the notice once and leaves FAZENDA 0 and no name.
    void farmLookup_data()
    {
        QTest::addColumn<bool>("buffer");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("name");
        for (bool buffer : {false, true}) {
            const char* which = buffer ? "buffer" : "animal";
            QTest::addRow("%s stored", which) << buffer << 1 << true << "SÃO JOÃO";
            QTest::addRow("%s quoted name", which) << buffer << 2 << true << "D'AVILA";
            QTest::addRow("%s zero", which) << buffer << 0 << false << "";
            QTest::addRow("%s negative", which) << buffer << -5 << false << "";
            QTest::addRow("%s deleted", which) << buffer << 3 << false << "";
        }
    }
    void farmLookup()
    {
        QFETCH(bool, buffer);
        QFETCH(int, key);
        QFETCH(bool, accepted);
        QFETCH(QString, name);
        ds::ClientDataSet* d = buffer ? DmDados->cdsAnimalTemp : DmDados->cdsAnimal;
        ds::Field* fazenda = buffer ? DmDados->cdsAnimalTempFAZENDA : DmDados->cdsAnimalFAZENDA;
        ds::Field* nome = buffer ? DmDados->cdsAnimalTempNOME : DmDados->cdsAnimalNOME;
        d->Append();
        nome->setAsString(QStringLiteral("BEFORE"));
        QCOMPARE(assign(fazenda, key), accepted);
        QCOMPARE(fazenda->asInteger(), accepted ? key : 0);
        QCOMPARE(nome->asString(), name);
        QCOMPARE(f->dialogs.notices, accepted ? QStringList() : QStringList{QStringLiteral("Fazenda inexistente verifique novamente!")});
        QVERIFY(bool(fazenda->onValidate));   // the rule is attached again
        // The other dataset is untouched.
        ds::ClientDataSet* other = buffer ? DmDados->cdsAnimal : DmDados->cdsAnimalTemp;
        QCOMPARE(other->State(), DataSetState::Browse);
    }

    void clearingSendsNoQueryAndKeepsTheName()
    {
        DmDados->cdsAnimalTemp->Append();
        QVERIFY(assign(DmDados->cdsAnimalTempFAZENDA, 1));
        const quint64 sent = DmDados->SQLQuery->executions();
        QVERIFY(assign(DmDados->cdsAnimalTempFAZENDA, QVariant()));
        QCOMPARE(DmDados->SQLQuery->executions(), sent);
        QVERIFY(DmDados->cdsAnimalTempFAZENDA->isNull());
        QCOMPARE(DmDados->cdsAnimalTempNOME->asString(), QStringLiteral("SÃO JOÃO"));
        QVERIFY(assign(DmDados->cdsAnimalTempFAZENDA, 1));
        QVERIFY(assign(DmDados->cdsAnimalTempFAZENDA, 1));
        QCOMPARE(DmDados->SQLQuery->executions(), sent + 2);   // every assignment asks again
        QVERIFY(f->dialogs.all.isEmpty());
    }

    void aLookupThatFailsRaisesAndReattaches()
    {
        DmDados->cdsAnimal->Append();
        f->isql(QStringLiteral("drop table animal; drop table fazenda;"));
        QVERIFY_THROWS_EXCEPTION(std::exception, DmDados->cdsAnimalFAZENDA->setAsInteger(1));
        QVERIFY(bool(DmDados->cdsAnimalFAZENDA->onValidate));
        QVERIFY(DmDados->cdsAnimalFAZENDA->isNull());
    }

    // The guard tests the current row's TAG, then its farm, and stops at the first refusal.
    void bufferGuard_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("farm");
        QTest::addColumn<QString>("notice");
        QTest::newRow("complete") << "7" << 1 << "";
        QTest::newRow("no farm") << "7" << 0 << "Informar a fazenda antes de continuar. Verifique !";
        QTest::newRow("no tag") << "" << 1 << "Informar o campo TAG antes de continuar. Verifique !";
        QTest::newRow("neither") << "" << 0 << "Informar o campo TAG antes de continuar. Verifique !";
    }
    void bufferGuard()
    {
        QFETCH(QString, tag);
        QFETCH(int, farm);
        QFETCH(QString, notice);
        ds::ClientDataSet* b = DmDados->cdsAnimalTemp;
        b->Append();   // the first row always passes
        QVERIFY(f->dialogs.all.isEmpty());
        DmDados->cdsAnimalTempTAG->setAsString(tag);
        if (farm > 0)
            QVERIFY(assign(DmDados->cdsAnimalTempFAZENDA, farm));
        else
            DmDados->cdsAnimalTempID->setAsInteger(99);   // touched, so it is posted
        bool added = true;
        try {
            b->Append();
        } catch (const ds::EAbort&) {
            added = false;
        }
        QCOMPARE(added, notice.isEmpty());
        QCOMPARE(f->dialogs.notices, notice.isEmpty() ? QStringList() : QStringList{notice});
        QCOMPARE(b->RecordCount(), 1);
        QCOMPARE(b->State(), added ? DataSetState::Insert : DataSetState::Browse);
        QCOMPARE(DmDados->cdsAnimalTempTAG->asString(), added ? QString() : tag);
    }

    void nomeNeverReachesAnimal()
    {
        ds::ClientDataSet* a = DmDados->cdsAnimal;
        a->Close();
        a->Open();
        a->Edit();
        DmDados->cdsAnimalNOME->setAsString(QStringLiteral("NOT A FARM"));
        DmDados->cdsAnimalTAG->setAsString(QStringLiteral("101"));
        a->Post();
        a->Append();
        DmDados->cdsAnimalID->setAsInteger(2);
        QVERIFY(assign(DmDados->cdsAnimalFAZENDA, 2));
        DmDados->cdsAnimalNOME->setAsString(QStringLiteral("ALSO NOT"));
        a->Post();
        QCOMPARE(a->ApplyUpdates(0), 0);
        QCOMPARE(f->scalar(QStringLiteral("select count(*) from animal;")), QStringLiteral("2"));
        QCOMPARE(f->scalar(QStringLiteral("select tag || ':' || fazenda from animal where id = 1;")), QStringLiteral("101:1"));
        a->Close();
        a->Open();
        a->Last();
        QCOMPARE(DmDados->cdsAnimalNOME->asString(), QStringLiteral("D'AVILA"));
    }

    // What a save or a listing learns of a database made by another program: asked once
    // per connection, so a change made afterwards is not seen until the next one.
    void catalogueFacts_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("farmKey");
        QTest::addColumn<bool>("tagIndex");
        QTest::addColumn<bool>("farmIdUnique");
        const QString noFarmKey = QStringLiteral("alter table animal drop constraint fk_animal_fazenda; commit;");
        const QString noPrimaryKey = noFarmKey + QStringLiteral("alter table fazenda drop constraint pk_fazenda; commit;");
        QTest::newRow("as made") << "" << true << true << true;
        QTest::newRow("no foreign key") << noFarmKey << false << true << true;
        QTest::newRow("no tag index") << "drop index ix_animal_tag;" << true << false << true;
        QTest::newRow("tag index inactive") << "alter index ix_animal_tag inactive;" << true << false << true;
        QTest::newRow("no farm key") << noPrimaryKey << false << true << false;
        QTest::newRow("unique index on the key") << noPrimaryKey + "create unique index ux_fazenda on fazenda (id);"
                                                 << false << true << true;
        QTest::newRow("unique index on the key and the name")
            << noPrimaryKey + "create unique index ux_fazenda on fazenda (id, nome);" << false << true << false;
    }
    void catalogueFacts()
    {
        QFETCH(QString, sql);
        QFETCH(bool, farmKey);
        QFETCH(bool, tagIndex);
        QFETCH(bool, farmIdUnique);
        if (!sql.isEmpty())
            f->isql(sql);
        CatalogueFacts& facts = DmDados->catalogue();
        QCOMPARE(facts.farmKeyEnforced(), farmKey);
        QCOMPARE(facts.animalTagIndexed(), tagIndex);
        QCOMPARE(facts.farmIdUnique(), farmIdUnique);
        if (farmKey)
            f->isql(QStringLiteral("alter table animal drop constraint fk_animal_fazenda;"));
        QCOMPARE(facts.farmKeyEnforced(), farmKey);
    }

    // A database without the tag index gets it once, in the background, where the login may
    // add it (SYSDBA here); where the engine refuses (an index of that name lies inactive)
    // nothing changes. The operator hears of it in one line, and the stored tag is found.
    void tagIndexAddedInTheBackground_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("added");
        QTest::newRow("no tag index") << "drop index ix_animal_tag;" << true;
        QTest::newRow("an inactive one in the way") << "alter index ix_animal_tag inactive;" << false;
    }
    void tagIndexAddedInTheBackground()
    {
        QFETCH(QString, sql);
        QFETCH(bool, added);
        f->isql(sql);
        QSignalSpy notices(DmDados, &TDmDados::tagIndexNotice);
        DmDados->ensureTagIndex();
        QCOMPARE(notices.size(), 1);
        QVERIFY(!notices.first().first().toString().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 2, 30000);
        QCOMPARE(notices.last().first().toString().isEmpty(), !added);
        QCOMPARE(DmDados->catalogue().animalTagIndexed(), added);
        DmDados->ensureTagIndex();   // once for the connection
        QCOMPARE(notices.size(), 2);
        QCOMPARE(f->isql(QStringLiteral("select count(*) from rdb$indices where rdb$relation_name = 'ANIMAL' "
                                        "and coalesce(rdb$index_inactive, 0) = 0 and rdb$index_name = 'IX_ANIMAL_TAG';"))
                     .contains(QLatin1Char('1')),
                 added);
        const duplicates::Found found = duplicates::inBatch(*DmDados, {QStringLiteral("100"), QStringLiteral("101")});
        QCOMPARE(found.tags, QStringList{QStringLiteral("100")});
    }

    // Where the tag index is not there to use, the list the window holds can stand in for it: a
    // tag is stored where the list shows it and the row still carries it, or where a row
    // stored since the list was read carries it (in a gap between the list's keys or after
    // the last).
    void storedTagsFoundThroughTheListWithoutTheIndex()
    {
        f->isql(QStringLiteral("alter index ix_animal_tag inactive; commit; insert into animal values (2, '200', 1); "
                               "insert into animal values (4, '400', 1); insert into animal values (6, '600', 1);"));
        DmDados->cdsAnimal->Close();
        DmDados->cdsAnimal->Open();
        QCOMPARE(DmDados->cdsAnimal->RecordCount(), 4);
        f->isql(QStringLiteral("insert into animal values (3, '300', 2); insert into animal values (9, '900', 2); "
                               "delete from animal where id = 4; update animal set tag = '601' where id = 6;"));
        QVERIFY(!DmDados->catalogue().animalTagIndexed());
        const QStringList batch{QStringLiteral("100"), QStringLiteral("300"), QStringLiteral("400"),
                                QStringLiteral("600"), QStringLiteral("900"), QStringLiteral("700"),
                                QStringLiteral("100")};
        const std::optional<QSet<QString>> stored = duplicates::storedThroughList(*DmDados, batch);
        QVERIFY(stored);
        QCOMPARE(*stored, (QSet<QString>{QStringLiteral("100"), QStringLiteral("300"), QStringLiteral("900")}));
        // A small table is known from the ledger instead, with the same answer.
        const duplicates::Found found = duplicates::inBatch(*DmDados, batch);
        QCOMPARE(found.tags, (QStringList{QStringLiteral("100"), QStringLiteral("300"), QStringLiteral("900")}));
        QCOMPARE(found.repeated, QSet<QString>{QStringLiteral("100")});
    }

    // A smaller table without the index is known from a ledger of the tags read: after one
    // whole read each check reads only the rows it has not seen (stored since, or uncommitted
    // when last read) and the rows it holds that carry a tag asked about.
    void storedTagsFoundThroughTheLedgerWithoutTheIndex()
    {
        f->isql(QStringLiteral("alter index ix_animal_tag inactive; commit; insert into animal values (2, '200', 1); "
                               "insert into animal values (6, '600', 1);"));
        const auto tags = [](std::initializer_list<const char*> list) {
            QSet<QString> set;
            for (const char* t : list)
                set.insert(QString::fromLatin1(t));
            return set;
        };
        const QStringList batch{QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("300"),
                                QStringLiteral("500"), QStringLiteral("600"), QStringLiteral("900")};
        QCOMPARE(DmDados->tagLedger().storedAmong(batch), tags({"100", "200", "600"}));

        // Another operator's animal not yet committed, under a key below one stored since.
        std::unique_ptr<db::Connection> other = f->db.connect();
        std::unique_ptr<db::Transaction> open = other->startTransaction();
        other->execute(QStringLiteral("insert into animal values (5, '500', 1)"), {}, *open);
        f->isql(QStringLiteral("insert into animal values (3, '300', 2); insert into animal values (9, '900', 2); "
                               "delete from animal where id = 2; update animal set tag = '601' where id = 6;"));
        QCOMPARE(DmDados->tagLedger().storedAmong(batch), tags({"100", "300", "900"}));
        open->commit();
        QCOMPARE(DmDados->tagLedger().storedAmong(batch), tags({"100", "300", "500", "900"}));

        // The save's check goes through it, with tags of every kind the column holds.
        f->isql(QStringLiteral("insert into animal values (12, '#Ç;1=2:3', 2); insert into animal values (13, null, 2);"));
        const duplicates::Found found =
            duplicates::inBatch(*DmDados, {QStringLiteral("#Ç;1=2:3"), QStringLiteral("500"), QStringLiteral("700")});
        QCOMPARE(found.tags, (QStringList{QStringLiteral("#Ç;1=2:3"), QStringLiteral("500")}));
    }

    void theDatabaseRefusesAnAnimalOfAMissingFarm()
    {
        auto tx = DmDados->Acesso->startTransaction();
        QVERIFY_THROWS_EXCEPTION(db::DbError,
            DmDados->Acesso->execute(QStringLiteral("insert into animal (id, tag, fazenda) values (?, ?, ?)"),
                                     {qint64(5), QStringLiteral("1"), qint64(3)}, *tx));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return execEmbeddedThenServer<TestDmDados>(argc, argv);
}

#include "tst_dmdados.moc"
