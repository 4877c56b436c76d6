// Work on a herd in the animal list: the list narrowed to one farm, rows selected through a
// find and a sort, and the selected animals moved to another farm or deleted in one
// transaction, refused whole when another operator changed, moved or deleted one of them,
// or deleted the target farm, meanwhile. On the embedded database and on the loopback server.
#include <QtTest>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "DmFixture.h"
#include "WhenModal.h"
#include "ui/FindBar.h"
#include "ui/GridTools.h"
#include "ui/RowOrderModel.h"
#include "views/ViewAnimal.h"
#include "views/ViewFazenda.h"

namespace {

// Scripted dialogs in which another operator acts while the confirmation is on screen.
struct RacingDialogs : ScriptedDialogs {
    // Left empty, nobody interferes and the dialog behaves as the plain scripted one.
    std::function<void()> meanwhile;
    bool confirm(const QString& text) override
    {
        // The exchange empties the member before the action runs, so it happens at the first
        // confirmation and not again at a later one in the same test.
        if (meanwhile)
            std::exchange(meanwhile, nullptr)();
        // The base answers after the other operator has committed, so the work under test starts
        // on data that is already out of date.
        return ScriptedDialogs::confirm(text);
    }
};

// The match is on the exact visible text, accents included; a reworded menu entry gives null here.
QAction* action(ui::DBGrid* grid, const QString& text)
{
    for (QAction* a : grid->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// The count line under the grid, as the user reads it. The cast is unchecked, so it relies on the
// footer widget being a QLabel.
QString footer(ui::DBGrid* grid)
{
    return static_cast<QLabel*>(ui::GridTools::of(grid)->footer())->text();
}

// The keys of the animals the grid shows, top to bottom.
QStringList shownIds(ui::DBGrid* grid)
{
    QStringList ids;
    // Reads through the grid's own model, so a find, a farm filter and a sort all show in the
    // result; the dataset's rows would come unfiltered and in another order.
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        ids << grid->model()->index(r, 0).data().toString();
    return ids;
}

// The picker chooses farm `farm`.
void choose(TFrmFazenda& picker, int farm)
{
    // Moves the shared farm dataset rather than clicking in the picker's grid: the picker takes
    // the dataset's current record as the farm chosen.
    const int row = DmDados->cdsFazenda->findRow(DmDados->cdsFazendaID->index(), farm);
    // A failed QVERIFY leaves this helper only, before the button is clicked; the calling test is
    // marked failed but is not stopped here.
    QVERIFY(row >= 0);
    DmDados->cdsFazenda->setRecNo(row);
    picker.btnSelecionar->click();
}

// The rows of a select read by another client, each row's columns joined by ':', rows by ' '.
QString rowsOf(const TestDb& db, const QString& sql)
{
    // A connection of its own sees what has been committed, not what the window under test merely
    // holds in memory.
    std::unique_ptr<db::Connection> c = db.connect();
    db::Cursor cur = c->select(sql);
    QStringList rows;
    while (cur.fetch()) {
        QStringList cols;
        // NULL becomes "-", so an animal without a farm would read differently from one with an
        // empty text.
        for (int i = 0; i < cur.row().columnCount(); ++i)
            cols << (cur.row().isNull(i) ? QStringLiteral("-") : cur.row().asString(i));
        rows << cols.join(QLatin1Char(':'));
    }
    return rows.join(QLatin1Char(' '));
}

// The animals as stored, "id:farm:tag" in key order.
QString stored(const TestDb& db)
{
    return rowsOf(db, QStringLiteral("select id, fazenda, tag from animal order by id"));
}

} // namespace

// Each test gets a fresh database, its own scripted dialogs and an animal window already open on
// twelve animals. Tests act through the window's shortcuts and actions, then compare three things:
// what the grid and footer show, what the dialogs recorded, and what a separate connection finds
// stored.
class TestHerd : public TestOnBothDatabases {
    Q_OBJECT

    std::unique_ptr<DmFixture> f;
    // Confirmations, notices and errors are read from here and not from the fixture's dialogs,
    // which this object replaces while it lives.
    std::unique_ptr<RacingDialogs> racing;
    std::unique_ptr<TFrmAnimal> w;

public:
    using TestOnBothDatabases::TestOnBothDatabases;

private:
    // Rows 0..n-1 of the grid selected as with Shift and the mouse.
    void selectRows(int first, int last)
    {
        QItemSelectionModel* s = w->cxGrid1->selectionModel();
        const QAbstractItemModel* m = w->cxGrid1->model();
        // The first call drops any earlier selection and makes the first row current; the second
        // extends it. Both ends are included, so selectRows(1, 2) takes two rows. They are rows of
        // the view, counted after a find or a farm filter.
        s->setCurrentIndex(m->index(first, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        s->select(QItemSelection(m->index(first, 0), m->index(last, 0)),
                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Transferir for the selected rows, the picker choosing `farm`.
    void transfer(int farm)
    {
        // The handler must be in place before the key press: the picker is modal, so keyClick does
        // not return until the handler has closed it.
        WhenModal<TFrmFazenda> picker([farm](TFrmFazenda& p) { choose(p, farm); });
        w->cxGrid1->setFocus();
        QTest::keyClick(w->cxGrid1, Qt::Key_T, Qt::ControlModifier);
        // Fails when the shortcut opened no picker, which would otherwise look like a transfer
        // that changed nothing.
        QCOMPARE(picker.seen, 1);
    }

private slots:
    void init()
    {
        // Comes before the fixture is built, since that would need the server that is missing.
        if (m_where == TestDb::Where::Server && TestDb::serverAddress().isEmpty())
            QSKIP(kNoServerSkip);
        f = std::make_unique<DmFixture>(m_where);
        QVERIFY(f->isValid());
        racing = std::make_unique<RacingDialogs>();   // installed over the fixture's
        // Farm 4 has no animal; animals 1-4 on farm 1, 5-8 on farm 2, 9-12 on farm 3.
        QString sql = QStringLiteral("insert into fazenda values (1, 'BOA VISTA'); insert into fazenda values (2, 'SÃO JOÃO');"
                                     "insert into fazenda values (3, 'SANTA FÉ'); insert into fazenda values (4, 'NOVA ERA');"
                                     "set generator gen_fazenda to 4; set generator gen_animal to 12;");
        // Integer division puts four animals on each farm: id 5 gives (5 - 1) / 4 + 1 = farm 2 and
        // tag 1000 + 35 = 1035. Tags rise with the keys and all have four digits, so sorting by
        // tag orders the animals as their keys do.
        for (int id = 1; id <= 12; ++id)
            sql += QStringLiteral("insert into animal values (%1, '%2', %3);").arg(id).arg(1000 + id * 7).arg((id - 1) / 4 + 1);
        f->isql(sql);
        w = std::make_unique<TFrmAnimal>();
        w->show();
        w->activateWindow();
        // Key presses and focus need an active window; without the wait the shortcuts could be
        // sent too early.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // With every row loaded, totals such as "de 12" and the record numbers used below do not
        // depend on how much the grid had fetched so far.
        DmDados->cdsAnimal->FetchAll();
    }
    void cleanup()
    {
        // Reverse order of creation: the window works on the fixture's datasets, and the dialogs
        // were installed over the fixture's, so the fixture goes last.
        w.reset();
        racing.reset();
        f.reset();
    }

    void oneFarmWithAFind();
    void farmListOpensItsAnimals();
    void moveShowsTheNewFarmsAtOnce();
    void moveRefusedWhole_data();
    void moveRefusedWhole();
    void deleteRefusedWhole_data();
    void deleteRefusedWhole();
    void selectionAfterAFindAndASort();
};

void TestHerd::oneFarmWithAFind()
{
    ui::DBGrid* grid = w->cxGrid1;
    ui::GridTools* tools = ui::GridTools::of(grid);
    // Record numbers start at 0, so 5 is the sixth animal. The shortcut below takes its farm from
    // this current row.
    DmDados->cdsAnimal->setRecNo(5);   // animal 6, on SÃO JOÃO
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    // The expected keys come from the database itself; with a single column, rowsOf gives "5 6 7
    // 8", which splits back into the list.
    const QStringList expected = rowsOf(f->db, QStringLiteral("select id from animal where fazenda = 2 order by id")).split(' ');
    QCOMPARE(shownIds(grid), expected);
    QCOMPARE(footer(grid), QStringLiteral("4 de 12 animais — SÃO JOÃO"));
    QVERIFY(action(grid, QStringLiteral("Mostrar só esta fazenda"))->isChecked());

    // A find on top matches within the farm only: "7" is in animal 7's key, and in the tags
    // of animals 1, 10 and 11, on other farms.
    tools->openFind();
    tools->findBar()->edit()->setText(QStringLiteral("7"));
    QCOMPARE(shownIds(grid), QStringList{"7"});
    QCOMPARE(footer(grid), QStringLiteral("1 de 12 animais — SÃO JOÃO"));

    // Escape in the rows clears the farm; the find stays, and the window with it.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Escape);
    QVERIFY(w->isVisible());
    QVERIFY(!action(grid, QStringLiteral("Mostrar só esta fazenda"))->isChecked());
    QCOMPARE(shownIds(grid), (QStringList{"1", "7", "10", "11"}));
    // The total stays at 12 and the farm's name drops off the footer, though the find still hides
    // eight rows.
    QCOMPARE(footer(grid), QStringLiteral("4 de 12 animais"));

    // Animals moved off the farm shown leave it.
    tools->closeFind();
    DmDados->cdsAnimal->setRecNo(4);   // animal 5, on SÃO JOÃO
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    // Rows 0 and 1 of the narrowed view are animals 5 and 6, not the dataset's first two records.
    selectRows(0, 1);
    transfer(3);
    QCOMPARE(shownIds(grid), (QStringList{"7", "8"}));
    QCOMPARE(footer(grid), QStringLiteral("2 de 12 animais — SÃO JOÃO"));
}

void TestHerd::farmListOpensItsAnimals()
{
    // The window opened by init goes first, so the animal window met below is the one the farm
    // list opens.
    w.reset();
    auto farms = std::make_unique<TFrmFazenda>();
    farms->show();
    QVERIFY(QTest::qWaitForWindowActive(farms.get()));
    DmDados->cdsFazenda->setRecNo(DmDados->cdsFazenda->findRow(0, 3));
    QStringList shown;
    QString count;
    // The handler copies out what the window shows while it is on screen; the comparisons wait
    // until it has closed and trigger() has returned.
    WhenModal<TFrmAnimal> animals([&](TFrmAnimal& a) {
        // The narrowing may not have taken effect yet when the handler starts, so this keeps the
        // event loop running until it has.
        QTRY_VERIFY(ui::GridTools::of(a.cxGrid1)->narrowed());
        shown = shownIds(a.cxGrid1);
        count = footer(a.cxGrid1);
    });
    action(farms->cxGrid1, QStringLiteral("Ver animais desta fazenda"))->trigger();
    QCOMPARE(animals.seen, 1);
    QCOMPARE(shown, (QStringList{"9", "10", "11", "12"}));
    QCOMPARE(count, QStringLiteral("4 de 12 animais — SANTA FÉ"));
    QCOMPARE(FrmFazenda, nullptr);   // this test opened it without the global
    QVERIFY(farms->isVisible());
}

void TestHerd::moveShowsTheNewFarmsAtOnce()
{
    ui::DBGrid* grid = w->cxGrid1;
    selectRows(1, 2);   // animals 2 and 3
    QCOMPARE(footer(grid), QStringLiteral("12 animais — 2 selecionados"));
    transfer(4);
    QCOMPARE(racing->confirmations, QStringList{"Transferir 2 animais para a fazenda NOVA ERA?"});
    QVERIFY2(racing->errors.isEmpty(), qPrintable(racing->errors.join(QLatin1Char('\n'))));
    QVERIFY(racing->notices.isEmpty());
    // Columns 2 and 3 are the farm's key and name, and both must follow the move. Row 3 is animal
    // 4, just below the selection, which must stay where it was.
    QCOMPARE(grid->model()->index(1, 3).data().toString(), QStringLiteral("NOVA ERA"));
    QCOMPARE(grid->model()->index(2, 2).data().toString(), QStringLiteral("4"));
    QCOMPARE(grid->model()->index(3, 3).data().toString(), QStringLiteral("BOA VISTA"));
    // The move is already stored, so the dataset must hold no pending edit that a later save would
    // send again.
    QCOMPARE(DmDados->cdsAnimal->ChangeCount(), 0);
    // The prefix runs past the two moved animals to the start of animal 5, so a move that reached
    // a neighbour on either side would show.
    QVERIFY2(stored(f->db).startsWith(QStringLiteral("1:1:1007 2:4:1014 3:4:1021 4:1:1028 5:2")), qPrintable(stored(f->db)));
}

void TestHerd::moveRefusedWhole_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("why");
    // Animal 3 has selected animals before and after it, so the refusal must take back or prevent
    // the moves of the others too. The message quotes tag 1021, as this operator's list had it,
    // and not the new 77.
    QTest::newRow("tag changed") << "update animal set tag = '77' where id = 3"
                                 << "o animal de tag \"1021\" (Id 3) foi alterado por outro usuário";
    QTest::newRow("moved") << "update animal set fazenda = 2 where id = 3"
                           << "o animal de tag \"1021\" (Id 3) foi alterado por outro usuário";
    QTest::newRow("deleted") << "delete from animal where id = 3"
                             << "o animal de tag \"1021\" (Id 3) foi excluído por outro usuário";
    // Farm 4 starts without animals, so the foreign key does not stop this delete.
    QTest::newRow("target farm deleted") << "delete from fazenda where id = 4"
                                         << "a fazenda 4 foi excluída por outro usuário";
}

void TestHerd::moveRefusedWhole()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, why);
    selectRows(0, 3);   // farm 1's four animals
    std::unique_ptr<db::Connection> other = f->db.connect();
    // Runs inside transfer(), after the rows were selected and the farm chosen but before the move
    // is carried out. The locals it captures by reference are still alive then.
    racing->meanwhile = [&] {
        auto tx = other->startTransaction();
        other->execute(meanwhile, {}, *tx);
        tx->commit();
    };
    transfer(4);
    QCOMPARE(racing->notices.size(), 1);
    QVERIFY2(racing->notices[0].startsWith(QStringLiteral("Nenhum animal foi transferido: ") + why), qPrintable(racing->notices[0]));
    // Nothing moved: farm 1 keeps every animal the other operator left there.
    QCOMPARE(f->scalar(QStringLiteral("select count(*) from animal where fazenda = 4;")), QStringLiteral("0"));
    // Animal 3 is left out because the cases themselves change, move or delete it; the other three
    // must still be on farm 1.
    QCOMPARE(f->scalar(QStringLiteral("select count(*) from animal where fazenda = 1 and id in (1, 2, 4);")), QStringLiteral("3"));
    // The list shows what is stored.
    QCOMPARE(DmDados->cdsAnimal->ChangeCount(), 0);
    // Looks for the target farm's name in every loaded record, so a row altered in memory ahead of
    // the refusal and not put back would be caught.
    for (int r = 0; r < DmDados->cdsAnimal->RecordCount(); ++r)
        QVERIFY(DmDados->cdsAnimal->textAt(r, DmDados->cdsAnimalNOME->index()) != QLatin1String("NOVA ERA"));
}

void TestHerd::deleteRefusedWhole_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("why");
    QTest::addColumn<QString>("left");
    // Two empty strings make this the undisturbed case: no action during the confirmation, and no
    // reason for refusal expected. Animals 1 to 8 go, and farm 3's four remain, 9 with tag 1000 +
    // 63 = 1063.
    QTest::newRow("nobody") << QString() << QString() << "9:3:1063 10:3:1070 11:3:1077 12:3:1084";
    QTest::newRow("moved") << "update animal set fazenda = 3 where id = 7"
                           << "o animal de tag \"1049\" (Id 7) foi alterado por outro usuário" << QString();
    QTest::newRow("deleted") << "delete from animal where id = 6"
                             << "o animal de tag \"1042\" (Id 6) foi excluído por outro usuário" << QString();
}

void TestHerd::deleteRefusedWhole()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, why);
    QFETCH(QString, left);
    selectRows(0, 7);   // farms 1 and 2
    std::unique_ptr<db::Connection> other = f->db.connect();
    // For the undisturbed case the callback stays empty and the confirmation has nothing to run.
    if (!meanwhile.isEmpty())
        racing->meanwhile = [&] {
            auto tx = other->startTransaction();
            other->execute(meanwhile, {}, *tx);
            tx->commit();
        };
    w->cxGrid1->setFocus();
    QTest::keyClick(w->cxGrid1, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(racing->confirmations, QStringList{"Excluir 8 animais?"});
    // An empty reason means the delete must succeed; this branch returns before the checks on a
    // refusal.
    if (why.isEmpty()) {
        QVERIFY(racing->notices.isEmpty());
        QCOMPARE(stored(f->db), left);
        QCOMPARE(shownIds(w->cxGrid1), (QStringList{"9", "10", "11", "12"}));
        QCOMPARE(footer(w->cxGrid1), QStringLiteral("4 animais"));
        return;
    }
    QCOMPARE(racing->notices.size(), 1);
    QVERIFY2(racing->notices[0].startsWith(QStringLiteral("Nenhum animal foi excluído: ") + why), qPrintable(racing->notices[0]));
    // Only the other operator's work may show: their delete leaves 11 of the 12 animals, their
    // move leaves all 12.
    QCOMPARE(f->scalar(QStringLiteral("select count(*) from animal;")), meanwhile.startsWith(QLatin1String("delete")) ? QStringLiteral("11") : QStringLiteral("12"));
    // The list must have been read again after the refusal, or it would still count the animal the
    // other operator deleted.
    QCOMPARE(DmDados->cdsAnimal->RecordCount(), f->scalar(QStringLiteral("select count(*) from animal;")).toInt());
}

void TestHerd::selectionAfterAFindAndASort()
{
    ui::DBGrid* grid = w->cxGrid1;
    ui::GridTools* tools = ui::GridTools::of(grid);
    tools->openFind();
    // The find ignores case and accents and matches the farm's name, so "sao" holds SÃO JOÃO but
    // not SANTA FÉ.
    tools->findBar()->edit()->setText(QStringLiteral("sao"));   // SÃO JOÃO's animals, 5 to 8
    grid->sortByColumn(1, Qt::DescendingOrder);
    grid->setFocus();
    // Select all must take in the four rows shown and leave out the eight the find hides.
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(shownIds(grid), (QStringList{"8", "7", "6", "5"}));
    QCOMPARE(footer(grid), QStringLiteral("4 de 12 animais — 4 selecionados"));
    std::vector<int> ids;
    // selectedDataRows() gives dataset rows, in the order shown. Taking view rows 0 to 3 for
    // dataset rows would yield animals 1 to 4, and the transfer would move the wrong ones.
    for (int row : tools->selectedDataRows())
        ids.push_back(DmDados->cdsAnimal->valueAt(row, 0).toInt());
    QCOMPARE(ids, (std::vector<int>{8, 7, 6, 5}));
    transfer(3);
    QCOMPARE(racing->confirmations, QStringList{"Transferir 4 animais para a fazenda SANTA FÉ?"});
    // Farm 3's own four plus the four moved make 8; farm 2 is emptied, and farm 1, hidden by the
    // find, keeps its four.
    QCOMPARE(f->scalar(QStringLiteral("select count(*) from animal where fazenda = 3;")), QStringLiteral("8"));
    QCOMPARE(f->scalar(QStringLiteral("select count(*) from animal where fazenda = 2;")), QStringLiteral("0"));
    QCOMPARE(f->scalar(QStringLiteral("select count(*) from animal where fazenda = 1;")), QStringLiteral("4"));
}

// Written out instead of using QTEST_MAIN because the suite runs twice, on the embedded database
// and then on the server, under one application object that must exist before any window.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return execEmbeddedThenServer<TestHerd>(argc, argv);
}

#include "tst_herd.moc"
