// A list read in steps: complete and identical to a plain load, one snapshot from its first
// row to its last, usable while rows still arrive (moving, Alterar, Excluir, a batch save, a
// report), brought up to date in the background after a batch, and a lost connection
// midway told once, leaving a list marked incomplete.
#include <QAbstractItemModelTester>
#include <QProcess>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "DmFixture.h"
#include "PageItems.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetError.h"
#include "dataset/DataSetProvider.h"
#include "dataset/DataSource.h"
#include "report/Report.h"
#include "reports/ViewRelatorios.h"
#include "ui/DBNumberEdit.h"
#include "ui/DBGrid.h"
#include "ui/DataSetModel.h"
#include "ui/FindBar.h"
#include "ui/GridTools.h"
#include "views/ViewAnimal.h"

namespace {

constexpr int kAnimals = 3000;
constexpr int kFarms = 20;

// Farms 1..kFarms and animals 1..n, tag 1000 + id, spread over the farms.
void seed(const DmFixture& f, int n)
{
    f.isql(QStringLiteral(
               "set term ^; execute block as declare i integer = 1; begin "
               "while (i <= %1) do begin insert into fazenda (id, nome) values (:i, 'FAZENDA ' || :i); i = i + 1; end "
               "i = 1; while (i <= %2) do begin insert into animal (id, tag, fazenda) values (:i, 1000 + :i, 1 + mod(:i, %1)); "
               "i = i + 1; end end^ set term ;^ set generator gen_animal to %2;")
               .arg(kFarms)
               .arg(n));
}

// Every row of a dataset as text, a line each.
QStringList rowsOf(const ds::ClientDataSet& d)
{
    QStringList out;
    for (int r = 0; r < d.RecordCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < d.fieldCount(); ++c)
            cells << d.textAt(r, c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The animal list as stored, read whole by a dataset of its own.
QStringList storedAnimals()
{
    ds::ClientDataSet whole(QStringLiteral("whole"));
    whole.setProvider(DmDados->dspAnimal);
    for (const char* name : {"ID", "TAG", "FAZENDA", "NOME"})
        whole.addField(QString::fromLatin1(name), QByteArray(name) == "ID" || QByteArray(name) == "FAZENDA"
                                                       ? ds::FieldType::Integer : ds::FieldType::String, 60);
    whole.Open();
    return rowsOf(whole);
}

void waitComplete(ds::ClientDataSet* d)
{
    QTRY_VERIFY_WITH_TIMEOUT(d->fetchComplete() && !d->refreshing(), 20000);
}

} // namespace

class TestStreaming : public QObject {
    Q_OBJECT

    std::unique_ptr<DmFixture> f;
    ds::ClientDataSet* animals() const { return DmDados->cdsAnimal; }

    // The animal list opened with a small first part, so that the rest takes several steps.
    void openInSteps(int firstChunk = 40)
    {
        animals()->setFirstChunk(firstChunk);
        animals()->Close();
        animals()->Open();
        QCOMPARE(animals()->RecordCount(), firstChunk);
        QVERIFY(!animals()->fetchComplete());
    }

private slots:
    void init()
    {
        f = std::make_unique<DmFixture>();
        QVERIFY(f->isValid());
        seed(*f, kAnimals);
    }
    void cleanup() { f.reset(); }

    void arrivesWholeAndAsAPlainLoadReadsIt()
    {
        ui::DataSetModel model;
        model.setDataSource(DmDados->dsAnimal);
        for (const char* name : {"ID", "TAG", "FAZENDA", "NOME"})
            model.addColumn(QString::fromLatin1(name));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        openInSteps();
        QCOMPARE(model.rowCount(), 40);
        QCOMPARE(animals()->expectedRowCount(), kAnimals);
        QSignalSpy appended(animals(), &ds::ClientDataSet::rowsAppended);
        QSignalSpy finished(animals(), &ds::ClientDataSet::fetchFinished);
        animals()->fetchUpTo(999);   // one step asked for, the rest from the event loop
        QCOMPARE(animals()->RecordCount(), 1000);
        waitComplete(animals());
        QVERIFY(appended.count() >= 2);
        QCOMPARE(finished.count(), 1);
        // The steps join up, and the model followed them.
        int next = 40;
        for (const QList<QVariant>& step : appended) {
            QCOMPARE(step[0].toInt(), next);
            next = step[1].toInt() + 1;
        }
        QCOMPARE(next, kAnimals);
        QCOMPARE(model.rowCount(), kAnimals);
        QCOMPARE(rowsOf(*animals()), storedAnimals());
        QCOMPARE(animals()->RecNo(), 0);
    }

    // One snapshot from the first row to the last: what another connection does meanwhile
    // shows only after a refresh.
    void oneSnapshotThenABackgroundRefreshSeesOthersWork()
    {
        openInSteps();
        const QStringList before = storedAnimals();
        f->isql(QStringLiteral("update animal set tag = '77777' where id = 2999; delete from animal where id = 2998; "
                               "insert into animal (id, tag, fazenda) values (5000, '5000', 1); commit;"));
        animals()->setRecNo(10);
        waitComplete(animals());
        QCOMPARE(rowsOf(*animals()), before);
        QCOMPARE(animals()->expectedRowCount(), kAnimals);

        QSignalSpy finished(animals(), &ds::ClientDataSet::fetchFinished);
        animals()->refreshInBackground();
        QVERIFY(animals()->refreshing());
        QCOMPARE(rowsOf(*animals()), before);   // whole and unchanged until the refresh is
        waitComplete(animals());
        QCOMPARE(finished.count(), 1);
        const QStringList after = rowsOf(*animals());
        QCOMPARE(after, storedAnimals());
        QVERIFY(after.contains(QStringLiteral("2999|77777|20|FAZENDA 20")));
        QVERIFY(std::none_of(after.begin(), after.end(), [](const QString& r) { return r.startsWith(QStringLiteral("2998|")); }));
        QCOMPARE(DmDados->cdsAnimalID->asInteger(), 11);   // the current row by its key
    }

    // A write while the refresh runs begins it again, so its rows are not older than the write.
    void aRefreshBegunAgainWhenTheListIsWritten()
    {
        animals()->Close();
        animals()->Open();
        waitComplete(animals());
        animals()->refreshInBackground();
        // Not seen by the refresh's first snapshot, which began before it.
        f->isql(QStringLiteral("update animal set tag = '99' where id = 1; commit;"));
        animals()->setRecNo(4);
        animals()->Edit();
        DmDados->cdsAnimalTAG->setAsString(QStringLiteral("4242"));
        animals()->Post();
        QCOMPARE(animals()->ApplyUpdates(0), 0);
        waitComplete(animals());
        QCOMPARE(rowsOf(*animals()), storedAnimals());
        QCOMPARE(DmDados->cdsAnimalTAG->asString(), QStringLiteral("4242"));
    }

    void needsOfTheWholeListWaitForIt_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("current");   // the row current afterwards
        QTest::newRow("Last") << "last" << kAnimals - 1;
        QTest::newRow("Refresh keeps a late row") << "refresh" << 2500;
        QTest::newRow("Next past the arrived rows") << "next" << 40;
        QTest::newRow("locate") << "locate" << 2800;
    }
    void needsOfTheWholeListWaitForIt()
    {
        QFETCH(QString, operation);
        QFETCH(int, current);
        if (operation == QLatin1String("refresh")) {
            animals()->Close();
            animals()->Open();
            waitComplete(animals());
            animals()->setRecNo(2500);
            animals()->setFirstChunk(40);
            animals()->Refresh();
        } else {
            openInSteps();
            if (operation == QLatin1String("last"))
                animals()->Last();
            else if (operation == QLatin1String("next")) {
                animals()->setRecNo(39);
                animals()->Next();
            } else
                animals()->setRecNo(animals()->locate(0, QVariant(2801)));
        }
        QCOMPARE(animals()->RecNo(), current);
        QCOMPARE(DmDados->cdsAnimalID->asInteger(), current + 1);
        if (operation == QLatin1String("last"))
            QVERIFY(animals()->Eof() && animals()->fetchComplete());
    }

    // The operator works on the first rows while the rest arrive.
    void browsingAlterarAndExcluirWhileRowsArrive()
    {
        TFrmAnimal w;
        animals()->setFirstChunk(40);
        w.show();
        QVERIFY(!animals()->fetchComplete());
        w.btnProximo->click();
        w.btnProximo->click();
        w.btnAnterior->click();
        QCOMPARE(DmDados->cdsAnimalID->asInteger(), 2);

        w.btnAlterar->click();
        w.DBEdit2->setFocus();
        DmDados->cdsAnimalTAG->setAsString(QStringLiteral("424242"));
        QCoreApplication::processEvents();   // rows arrive while the animal is being changed
        w.btnSalvar->click();
        QCOMPARE(f->scalar(QStringLiteral("select tag from animal where id = 2;")), QStringLiteral("424242"));

        animals()->setRecNo(4);
        QCoreApplication::processEvents();
        w.btnExcluir->click();
        QCOMPARE(f->scalar(QStringLiteral("select count(*) from animal where id = 5;")), QStringLiteral("0"));
        QCOMPARE(DmDados->cdsAnimalID->asInteger(), 6);

        waitComplete(animals());
        QCOMPARE(animals()->RecordCount(), kAnimals - 1);
        QCOMPARE(rowsOf(*animals()), storedAnimals());
        QVERIFY(f->dialogs.errors.isEmpty());
    }

    void aBatchSavedWhileRowsArriveGoesAtTheEnd()
    {
        TFrmAnimal w;
        animals()->setFirstChunk(40);
        w.show();
        w.btnIncluir->click();
        DmDados->cdsAnimalTempTAG->setAsString(QStringLiteral("9001"));
        DmDados->cdsAnimalTempFAZENDA->setAsInteger(3);
        DmDados->cdsAnimalTemp->Append();
        DmDados->cdsAnimalTempTAG->setAsString(QStringLiteral("9002"));
        DmDados->cdsAnimalTempFAZENDA->setAsInteger(4);
        DmDados->cdsAnimalTemp->Post();
        QVERIFY(!animals()->fetchComplete());
        f->dialogs.clear();
        w.btnSalvar->click();
        QCOMPARE(f->dialogs.notices, QStringList{QStringLiteral("Todos os registros foram gravados com sucesso !")});
        // At the notice: every stored animal, then the two new ones with their farms' names.
        QCOMPARE(animals()->RecordCount(), kAnimals + 2);
        QCOMPARE(animals()->textAt(kAnimals, 1), QStringLiteral("9001"));
        QCOMPARE(animals()->textAt(kAnimals, 3), QStringLiteral("FAZENDA 3"));
        QCOMPARE(animals()->textAt(kAnimals + 1, 3), QStringLiteral("FAZENDA 4"));
        QCOMPARE(animals()->textAt(kAnimals - 1, 0), QString::number(kAnimals));
        waitComplete(animals());
        QCOMPARE(rowsOf(*animals()), storedAnimals());
        QVERIFY(f->dialogs.errors.isEmpty());
    }

    // Ctrl+F waits for nothing: the bar answers from the rows held, and rows that arrive
    // later join the rows shown when they hold the text, in the list's order.
    void aFindWhileRowsArriveLooksAtThemAsTheyCome()
    {
        TFrmAnimal w;
        animals()->setFirstChunk(40);
        w.show();
        ui::DBGrid* grid = w.cxGrid1;
        QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
        ui::GridTools* tools = ui::GridTools::of(grid);
        QVERIFY(tools->findBar() && tools->findBar()->isVisible());
        QVERIFY(!animals()->fetchComplete());
        // The keys of the rows held that show `text` in a cell, in the list's order.
        const auto holding = [&](const QString& text) {
            QList<int> ids;
            for (int r = 0; r < animals()->RecordCount(); ++r)
                for (int c = 0; c < 4; ++c)
                    if (animals()->textAt(r, c).contains(text)) {
                        ids << animals()->textAt(r, 0).toInt();
                        break;
                    }
            return ids;
        };
        const auto shown = [&] {
            QList<int> ids;
            for (int v = 0; v < grid->model()->rowCount(); ++v)
                ids << grid->model()->index(v, 0).data().toInt();
            return ids;
        };
        QTest::keyClicks(tools->findBar()->edit(), QStringLiteral("12"));
        QVERIFY(animals()->RecordCount() < kAnimals);
        QVERIFY(shown().contains(12));
        QCOMPARE(shown(), holding(QStringLiteral("12")));
        waitComplete(animals());
        QCOMPARE(shown(), holding(QStringLiteral("12")));
        QVERIFY(shown().contains(2012));
        QVERIFY(tools->countText().startsWith(QString::number(shown().size()) + QStringLiteral(" de 3.000")));
        // A longer text looks among those rows, the arrived ones included.
        QTest::keyClick(tools->findBar()->edit(), Qt::Key_3);
        QCOMPARE(shown(), holding(QStringLiteral("123")));
        QVERIFY(shown().contains(2123));
    }

    void aReportStartedWhileRowsArriveCountsAndPrintsEveryRow()
    {
        openInSteps();
        TFrmRelatorios holder;
        const report::DocumentPtr doc = holder.ppRelAnimal->generate();
        QVERIFY(!animals()->fetchComplete());   // page 1 needed no more than it showed
        const int pages = (kAnimals + 37) / 38;
        QCOMPARE(doc->pageCount(), pages);
        const report::Page first = doc->page(0);
        QCOMPARE(itemFrom(first, QStringLiteral("ppSystemVariable4"))->text, QStringLiteral("Página 1 de %1").arg(pages));
        const report::Page last = doc->page(pages - 1);
        QCOMPARE(itemFrom(last, QStringLiteral("ppSystemVariable4"))->text,
                 QStringLiteral("Página %1 de %1").arg(pages));
        QCOMPARE(itemFrom(last, QStringLiteral("ppDBText3"))->text, QString::number((pages - 1) * 38 + 1));
        const int onLast = kAnimals - (pages - 1) * 38;
        QCOMPARE(itemFrom(last, QStringLiteral("ppDBText3"), onLast - 1)->text, QString::number(kAnimals));
        QVERIFY(!itemFrom(last, QStringLiteral("ppDBText3"), onLast));
    }

    // The database shut down while rows arrive: one error in Portuguese, the rows already
    // read kept, the list marked incomplete and never taken for whole.
    void aLostConnectionMidwayIsToldOnceAndTheListStaysIncomplete()
    {
        openInSteps();
        QProcess gfix;
        gfix.start(QStringLiteral("gfix"), {QStringLiteral("-shut"), QStringLiteral("full"), QStringLiteral("-force"),
                                            QStringLiteral("0"), QStringLiteral("-user"), qEnvironmentVariable("ISC_USER"),
                                            QStringLiteral("-password"), qEnvironmentVariable("ISC_PASSWORD"),
                                            f->db.path()});
        QVERIFY(gfix.waitForFinished(30000));
        if (gfix.exitCode() != 0)
            QSKIP(qPrintable(QStringLiteral("gfix could not shut the database down: %1")
                                 .arg(QString::fromUtf8(gfix.readAllStandardError()))));
        QTRY_VERIFY_WITH_TIMEOUT(animals()->fetchFailed() || animals()->fetchComplete(), 20000);
        if (animals()->fetchComplete())
            QSKIP("every row arrived before the shutdown reached the engine");
        QTest::qWait(100);
        QCOMPARE(f->dialogs.errors.size(), 1);
        QVERIFY2(f->dialogs.errors[0].startsWith(QStringLiteral("A conexão com o banco de dados foi perdida enquanto a lista era lida")),
                 qPrintable(f->dialogs.errors[0]));
        QVERIFY(animals()->RecordCount() < kAnimals);
        QVERIFY_THROWS_EXCEPTION(ds::DataSetError, animals()->FetchAll());
        QVERIFY_THROWS_EXCEPTION(ds::DataSetError, animals()->Last());
        QVERIFY(!animals()->fetchComplete());
        QCOMPARE(f->dialogs.errors.size(), 1);
        QProcess online;
        online.start(QStringLiteral("gfix"), {QStringLiteral("-online"), QStringLiteral("-user"), qEnvironmentVariable("ISC_USER"),
                                              QStringLiteral("-password"), qEnvironmentVariable("ISC_PASSWORD"), f->db.path()});
        online.waitForFinished(30000);
    }
};

QTEST_MAIN(TestStreaming)
#include "tst_streaming.moc"
