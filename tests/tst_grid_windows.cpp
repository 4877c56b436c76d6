// The grids' find, order and count in the registry windows on a real database: the tool
// bar's buttons while a find is on, a batch saved while a find is on, and the farm picker
// opening on the farm of the row it writes into.
#include <QtTest>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QToolButton>

#include "DmFixture.h"
#include "ui/DBEdit.h"
#include "ui/FindBar.h"
#include "ui/GridTools.h"
#include "ui/RowOrderModel.h"
#include "views/ViewAnimal.h"
#include "views/ViewFazenda.h"

namespace {

QStringList shownColumn(ui::DBGrid* grid, int column)
{
    QStringList texts;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        texts << grid->model()->index(r, column).data().toString();
    return texts;
}

QString count(ui::DBGrid* grid)
{
    return static_cast<QLabel*>(ui::GridTools::of(grid)->footer())->text();
}

void type(const QString& text)
{
    for (QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

} // namespace

class TestGridWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<DmFixture> f;

    template <class W>
    std::unique_ptr<W> open()
    {
        auto w = std::make_unique<W>();
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            return nullptr;
        return w;
    }

private slots:
    void init()
    {
        f = std::make_unique<DmFixture>();
        QVERIFY(f->isValid());
        f->isql(QStringLiteral("insert into fazenda values (1, 'BOA VISTA'); insert into fazenda values (2, 'SÃO JOÃO');"
                               "insert into fazenda values (3, 'SÃO JOSÉ'); insert into fazenda values (4, 'CECÍLIA');"
                               "set generator gen_fazenda to 4; set generator gen_animal to 10;"));
    }
    void cleanup() { f.reset(); }

    void farmToolBarWhileFinding();
    void batchSavedWhileFinding();
    void pickerStartsOnTheTargetsFarm_data();
    void pickerStartsOnTheTargetsFarm();
};

void TestGridWindows::farmToolBarWhileFinding()
{
    auto w = open<TFrmFazenda>();
    QVERIFY(w);
    ui::DBGrid* grid = w->cxGrid1;
    QCOMPARE(count(grid), QStringLiteral("4 fazendas"));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(ui::GridTools::of(grid)->findBar()->edit(), QStringLiteral("sao jo"));
    QCOMPARE(shownColumn(grid, 1), (QStringList{"SÃO JOÃO", "SÃO JOSÉ"}));
    QCOMPARE(count(grid), QStringLiteral("2 de 4 fazendas"));
    QCOMPARE(DmDados->cdsFazendaNOME->asString(), QStringLiteral("SÃO JOÃO"));

    // Anterior and Próximo move among the rows shown.
    w->btnProximo->click();
    QCOMPARE(DmDados->cdsFazendaNOME->asString(), QStringLiteral("SÃO JOSÉ"));
    w->btnProximo->click();
    QCOMPARE(DmDados->cdsFazendaNOME->asString(), QStringLiteral("SÃO JOSÉ"));
    w->btnAnterior->click();
    QCOMPARE(DmDados->cdsFazendaNOME->asString(), QStringLiteral("SÃO JOÃO"));

    // Alterar to a name the find does not hold: the row stays shown, and is stored.
    w->btnAlterar->click();
    w->DBEdit2->selectAll();
    type(QStringLiteral("nova era"));
    w->btnSalvar->click();
    QCOMPARE(shownColumn(grid, 1), (QStringList{"NOVA ERA", "SÃO JOSÉ"}));
    QCOMPARE(f->scalar(QStringLiteral("select nome from fazenda where id = 2;")), QStringLiteral("NOVA ERA"));

    // Incluir while finding: the new farm is shown at the end, and stored.
    w->btnIncluir->click();
    type(QStringLiteral("xavante"));
    QCOMPARE(shownColumn(grid, 1).size(), 3);
    w->btnSalvar->click();
    QCOMPARE(shownColumn(grid, 0), (QStringList{"2", "3", "5"}));
    QCOMPARE(count(grid), QStringLiteral("3 de 5 fazendas"));

    // Excluir the farm shown first: the row shown in its place becomes current.
    w->PageControl1->setCurrentIndex(0);
    grid->setCurrentIndex(grid->model()->index(0, 1));
    w->btnExcluir->click();
    QCOMPARE(f->dialogs.confirmations.last(), QStringLiteral("Deseja realmente excluir a fazenda: \"NOVA ERA\""));
    QCOMPARE(shownColumn(grid, 1), (QStringList{"SÃO JOSÉ", "XAVANTE"}));
    QCOMPARE(DmDados->cdsFazendaNOME->asString(), QStringLiteral("SÃO JOSÉ"));
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(count(grid), QStringLiteral("2 de 4 fazendas"));

    // Sorted by name, descending: Próximo follows the order shown.
    grid->horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
    ui::GridTools::of(grid)->closeFind();
    QCOMPARE(shownColumn(grid, 1), (QStringList{"XAVANTE", "SÃO JOSÉ", "CECÍLIA", "BOA VISTA"}));
    QCOMPARE(DmDados->cdsFazendaNOME->asString(), QStringLiteral("SÃO JOSÉ"));
    w->btnProximo->click();
    QCOMPARE(DmDados->cdsFazendaNOME->asString(), QStringLiteral("CECÍLIA"));
    QVERIFY(f->dialogs.errors.isEmpty());
}

void TestGridWindows::batchSavedWhileFinding()
{
    f->isql(QStringLiteral("insert into animal values (1, '5', 1); insert into animal values (2, '6', 2);"));
    auto w = open<TFrmAnimal>();
    QVERIFY(w);
    ui::DBGrid* grid = w->cxGrid1;
    ui::GridTools::of(grid)->openFind();
    ui::GridTools::of(grid)->findBar()->edit()->setText(QStringLiteral("joao"));
    QCOMPARE(shownColumn(grid, 1), QStringList{"6"});
    QCOMPARE(count(grid), QStringLiteral("1 de 2 animais"));

    w->btnIncluir->click();
    QCOMPARE(count(w->cxGrid2), QStringLiteral("0 animais a incluir"));
    type(QStringLiteral("100"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    type(QStringLiteral("2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    type(QStringLiteral("200"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    type(QStringLiteral("1"));
    QCOMPARE(count(w->cxGrid2), QStringLiteral("2 animais a incluir"));
    w->btnSalvar->click();
    QCOMPARE(f->dialogs.notices.last(), QStringLiteral("Todos os registros foram gravados com sucesso !"));
    QCOMPARE(f->scalar(QStringLiteral("select count(*) from animal;")), QStringLiteral("4"));
    // The list is read again and found again: the new animal on SÃO JOÃO is among the rows.
    QCOMPARE(shownColumn(grid, 1), (QStringList{"6", "100"}));
    QCOMPARE(count(grid), QStringLiteral("2 de 4 animais"));
    QCOMPARE(ui::GridTools::of(grid)->findBar()->text(), QStringLiteral("joao"));
    QVERIFY(f->dialogs.errors.isEmpty());
}

void TestGridWindows::pickerStartsOnTheTargetsFarm_data()
{
    QTest::addColumn<QString>("animals");
    QTest::addColumn<int>("expected");
    QTest::newRow("the row's farm") << "insert into animal values (1, '5', 3);" << 3;
    QTest::newRow("no farm: the first") << "" << 1;
}

void TestGridWindows::pickerStartsOnTheTargetsFarm()
{
    QFETCH(QString, animals);
    QFETCH(int, expected);
    if (!animals.isEmpty())
        f->isql(animals);
    auto w = open<TFrmAnimal>();
    QVERIFY(w);
    w->btnAlterar->click();   // on an empty list: a new row, with no farm
    int current = -1;
    bool focusInList = false;
    QTimer::singleShot(0, [&] {
        current = DmDados->cdsFazendaID->asInteger();
        focusInList = FrmFazenda->focusWidget() == FrmFazenda->cxGrid1;
        FrmFazenda->btnSair->click();
    });
    w->BitBtn1->click();
    QCOMPARE(current, expected);
    QVERIFY(focusInList);
    QVERIFY(f->dialogs.errors.isEmpty());
}

QTEST_MAIN(TestGridWindows)
#include "tst_grid_windows.moc"
