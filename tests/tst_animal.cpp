// The animal registry on a real database: the list, the single-record editors with the
// farm-name rule and the picker, Excluir, and the batch grid whose rows are stored in one
// transaction or not at all, typed with the keyboard as an operator would.
#include <QtTest>
#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <chrono>
#include <thread>

#include "AnimalNotices.h"
#include "DmFixture.h"
#include "Typing.h"
#include "ui/DBEdit.h"
#include "ui/DBNumberEdit.h"
#include "ui/Dialogs.h"
#include "ui/OpenModal.h"
#include "views/Refusals.h"
#include "views/ViewAnimal.h"
#include "views/ViewFazenda.h"

namespace {

using namespace notices;

const QString kNone = QStringLiteral("Não existem registros para excluir. Verifique !");

// Scripted dialogs that can look at the window when a notice is shown.
struct WatchingDialogs : ScriptedDialogs {
    std::function<void(const QString&)> onNotice;
    void notice(const QString& text) override
    {
        ScriptedDialogs::notice(text);
        if (onNotice)
            onNotice(text);
    }
};

void key(int k, Qt::KeyboardModifiers m = {})
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), m);
}

void type(const QString& text)
{
    for (QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

// Another operator deletes a farm: the delete is made at once and committed a moment later
// from another thread, so that the save, which still sees the farm, meets it being deleted.
class FarmDeletedMeanwhile {
public:
    FarmDeletedMeanwhile(const TestDb& db, int farm)
        : m_conn(db.connect()), m_tx(m_conn->startTransaction())
    {
        m_conn->execute(QStringLiteral("delete from fazenda where id = ?"), {qint64(farm)}, *m_tx);
        m_commit = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            m_tx->commit();
        });
    }
    ~FarmDeletedMeanwhile()
    {
        m_commit.join();
        m_tx.reset();
    }

private:
    std::unique_ptr<db::Connection> m_conn;
    std::unique_ptr<db::Transaction> m_tx;
    std::thread m_commit;
};

} // namespace

class TestAnimal : public QObject {
    Q_OBJECT

    std::unique_ptr<DmFixture> f;
    std::unique_ptr<TFrmAnimal> w;
    WatchingDialogs* dialogs = nullptr;

    QString stored(const QString& sql) { return f->scalar(sql); }
    QString animals()
    {
        const QString list = stored(QStringLiteral("select cast(list(id || ':' || tag || ':' || fazenda, ' ') as varchar(500)) "
                                                   "from (select * from animal order by id);"));
        return list == QLatin1String("<null>") ? QString() : list;
    }
    // The list as the window shows it: key, tag, farm key and farm name of every row.
    QStringList shown()
    {
        QStringList rows;
        ds::ClientDataSet* a = DmDados->cdsAnimal;
        for (int r = 0; r < a->visibleRowCount(); ++r)
            rows << QStringList{a->textAt(r, 0), a->textAt(r, 1), a->textAt(r, 2), a->textAt(r, 3)}.join(QLatin1Char(':'));
        return rows;
    }
    void open()
    {
        w = std::make_unique<TFrmAnimal>();
        QVERIFY(showActive(w.get()));
    }
    // Incluir, then the rows typed in the batch grid with Enter between the cells.
    void typeBatch(const QList<QPair<QString, QString>>& rows)
    {
        w->btnIncluir->click();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            type(rows[i].first);
            key(Qt::Key_Return);
            type(rows[i].second);
            if (i + 1 < rows.size())
                key(Qt::Key_Return);
        }
    }
    int bufferRows() const { return DmDados->cdsAnimalTemp->visibleRowCount(); }

private slots:
    void init()
    {
        f = std::make_unique<DmFixture>();
        QVERIFY(f->isValid());
        dialogs = new WatchingDialogs;   // installs itself over the fixture's
        f->isql(QStringLiteral("insert into fazenda values (1, 'BOA VISTA'); insert into fazenda values (2, 'SÃO JOÃO');"
                               "set generator gen_animal to 10;"));
    }
    void cleanup()
    {
        w.reset();
        delete dialogs;
        dialogs = nullptr;
        f.reset();
    }

    void layoutAndAccessibility();
    void incluirOpensTheBatchGrid();
    void batchOfTwoTypedWithTheKeyboard();
    void incompleteRowIsRefused();
    void untouchedLastRowIsDropped();
    void tagZero();
    void batchRefusedByTheDatabase_data();
    void batchRefusedByTheDatabase();
    void farmDeletedDuringTheSave_data();
    void farmDeletedDuringTheSave();
    void valueBeingTypedIsTaken();
    void alterarSavesOneAnimal();
    void alterarOnAnEmptyList();
    void farmKeyEditorClearsAndLooksUp();
    void pickerIntoTheEditTab();
    void pickerIntoABatchRow();
    void cancelarDropsEverything();
    void discardAsksFirst_data();
    void discardAsksFirst();
    void excluir();
    void refusedSingleSaveAndExcluir();
    void animalDeletedMeanwhile_data();
    void animalDeletedMeanwhile();
    void openedFromTheMenu();
};

void TestAnimal::layoutAndAccessibility()
{
    open();
    QCOMPARE(w->windowTitle(), QStringLiteral("Cadastro - Animal"));
    QCOMPARE(w->PageControl1->currentIndex(), 0);
    const QStringList headers{"Id", "TAG", "Fazenda", "Nome"};
    for (int c = 0; c < 4; ++c)
        QCOMPARE(w->cxGrid1->model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
    const QStringList batchHeaders{"TAG", "Fazenda", "Nome"};
    for (int c = 0; c < 3; ++c)
        QCOMPARE(w->cxGrid2->model()->headerData(c, Qt::Horizontal).toString(), batchHeaders[c]);
    QVERIFY(w->cxGrid2->isHidden());
    // Each label stands above its editor, flush left, one pair below the other; the picker
    // button sits on the farm key's line, between the key and the farm's name.
    const std::pair<QWidget*, QWidget*> pairs[] = {{w->Label1, w->DBEdit1}, {w->Label2, w->DBEdit2}, {w->Label3, w->DBEdit3}};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(pairs[i].first->x(), pairs[i].second->x());
        QVERIFY(pairs[i].first->geometry().bottom() < pairs[i].second->y());
        QVERIFY(i == 0 || pairs[i - 1].second->geometry().bottom() < pairs[i].first->y());
    }
    QVERIFY(w->DBEdit3->geometry().right() < w->BitBtn1->x() && w->BitBtn1->geometry().right() < w->DBEdit4->x());
    QCOMPARE(w->BitBtn1->geometry().center().y(), w->DBEdit3->geometry().center().y());
    QCOMPARE(w->DBEdit4->y(), w->DBEdit3->y());
    w->PageControl1->setCurrentIndex(1);
    QVERIFY(qAbs(w->GroupBox1->width() - 907) <= 4 && qAbs(w->GroupBox1->height() - 453) <= 4);
    QCOMPARE(w->cxGrid2->geometry(), w->batchGridGeometry());
    w->PageControl1->setCurrentIndex(0);
    QVERIFY(w->DBEdit1->isReadOnly() && w->DBEdit4->isReadOnly());
    QCOMPARE(w->BitBtn1->iconSize(), QSize(16, 16));
    QVERIFY(!w->BitBtn1->icon().isNull());
    QVERIFY(!w->BitBtn1->toolTip().isEmpty());

    const auto name = [](QWidget* x) { return QAccessible::queryAccessibleInterface(x)->text(QAccessible::Name); };
    QCOMPARE(name(w->DBEdit1), QStringLiteral("Id"));
    QCOMPARE(name(w->DBEdit2), QStringLiteral("TAG"));
    QCOMPARE(name(w->DBEdit3), QStringLiteral("Fazenda"));
    QCOMPARE(name(w->DBEdit4), QStringLiteral("Nome da fazenda"));
    QCOMPARE(name(w->BitBtn1), QStringLiteral("Selecionar fazenda"));

    // Tab order: key, picker button, farm name, batch grid, tag, farm key.
    QList<QWidget*> chain;
    for (QWidget* x = w->DBEdit1; chain.size() < 6; x = x->nextInFocusChain())
        if (x->parentWidget() == w->GroupBox1)
            chain << x;
    QCOMPARE(chain, (QList<QWidget*>{w->DBEdit1, w->BitBtn1, w->DBEdit4, w->cxGrid2, w->DBEdit2, w->DBEdit3}));
}

void TestAnimal::incluirOpensTheBatchGrid()
{
    f->isql(QStringLiteral("insert into animal values (1, '5', 1);"));
    open();
    DmDados->cdsAnimalTemp->Append();   // left over from an earlier batch
    DmDados->cdsAnimalTempTAG->setAsString(QStringLiteral("9"));
    DmDados->cdsAnimalTemp->Post();
    w->btnIncluir->click();
    QCOMPARE(dialogs->notices, QStringList{kBatchNotice});
    QVERIFY(w->cxGrid2->isVisible());
    QCOMPARE(QApplication::focusWidget(), w->cxGrid2);
    QCOMPARE(bufferRows(), 1);
    QCOMPARE(DmDados->cdsAnimalTemp->State(), ds::DataSetState::Insert);
    QCOMPARE(DmDados->cdsAnimal->State(), ds::DataSetState::Browse);
    QCOMPARE(w->PageControl1->currentIndex(), 1);
    // The covered editors take no focus while the grid lies over them.
    QCOMPARE(w->DBEdit2->focusPolicy(), Qt::NoFocus);
    QCOMPARE(w->BitBtn1->focusPolicy(), Qt::NoFocus);
}

void TestAnimal::batchOfTwoTypedWithTheKeyboard()
{
    open();
    QStringList stateAtNotice;
    dialogs->onNotice = [&](const QString& text) {
        if (text == kSaved)
            stateAtNotice << QString::number(w->PageControl1->currentIndex())
                          << (w->btnSalvar->isEnabled() ? QStringLiteral("edit") : QStringLiteral("browse"));
    };
    typeBatch({{"100", "2"}, {"200", "1"}});
    QCOMPARE(w->cxGrid2->model()->index(0, 2).data().toString(), QStringLiteral("SÃO JOÃO"));   // the lookup's name
    // The keyboard alone: out of the grid, on to Salvar, press it.
    key(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), w->btnCancelar);   // the covered editors are skipped
    key(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->btnSalvar);
    key(Qt::Key_Space);

    QCOMPARE(dialogs->notices, (QStringList{kBatchNotice, kSaved}));
    QCOMPARE(stateAtNotice, (QStringList{"0", "edit"}));   // the notice comes before browse mode
    QCOMPARE(animals(), QStringLiteral("11:100:2 12:200:1"));
    QCOMPARE(shown(), (QStringList{"11:100:2:SÃO JOÃO", "12:200:1:BOA VISTA"}));
    QCOMPARE(w->PageControl1->currentIndex(), 0);
    QVERIFY(w->btnIncluir->isEnabled() && !w->btnSalvar->isEnabled());
    QCOMPARE(bufferRows(), 0);
    QCOMPARE(DmDados->Acesso->inTransaction(), nullptr);
    QCOMPARE(DmDados->cdsAnimal->ChangeCount(), 0);
    // The empty grid still covers the editors until the next Alterar.
    QVERIFY(!w->cxGrid2->isHidden());
}

void TestAnimal::incompleteRowIsRefused()
{
    open();
    typeBatch({{"100", "1"}, {"200", "2"}, {"300", "1"}});
    // The second row's farm cleared afterwards (an empty key is no lookup).
    w->cxGrid2->setCurrentIndex(w->cxGrid2->model()->index(1, 1));
    key(Qt::Key_F2);
    key(Qt::Key_Backspace);
    key(Qt::Key_Return);
    QCOMPARE(w->cxGrid2->model()->index(1, 1).data().toString(), QString());
    w->btnSalvar->click();
    QCOMPARE(dialogs->notices.last(), kIncomplete);
    QCOMPARE(animals(), QString());
    QCOMPARE(stored(QStringLiteral("select gen_id(gen_animal, 0) from rdb$database;")), QStringLiteral("10"));
    QCOMPARE(DmDados->cdsAnimalTemp->RecordCount(), 3);
    QCOMPARE(DmDados->cdsAnimalTemp->RecNo(), 1);
    QCOMPARE(w->cxGrid2->currentIndex().row(), 1);
    QVERIFY(w->btnSalvar->isEnabled());
    QCOMPARE(w->PageControl1->currentIndex(), 1);
    QCOMPARE(DmDados->Acesso->inTransaction(), nullptr);
    QCOMPARE(DmDados->cdsAnimal->RecordCount(), 0);
}

void TestAnimal::untouchedLastRowIsDropped()
{
    open();
    typeBatch({{"100", "1"}, {"200", "2"}});
    key(Qt::Key_Return);   // past the last cell: a new, untouched row
    QCOMPARE(bufferRows(), 3);
    w->btnSalvar->click();
    QCOMPARE(dialogs->notices.last(), kSaved);
    QCOMPARE(animals(), QStringLiteral("11:100:1 12:200:2"));
}

void TestAnimal::tagZero()
{
    open();
    typeBatch({{"0", "1"}});   // one row, never posted: still a batch
    w->btnSalvar->click();
    QCOMPARE(dialogs->notices.last(), kSaved);
    QCOMPARE(animals(), QStringLiteral("11:0:1"));

    // The single save refuses a tag that is not above 0.
    w->btnAlterar->click();
    QVERIFY(w->cxGrid2->isHidden());
    QCOMPARE(QApplication::focusWidget(), w->DBEdit2);
    w->btnSalvar->click();
    QCOMPARE(dialogs->notices.last(), kSingleIncomplete);
    QCOMPARE(DmDados->cdsAnimal->State(), ds::DataSetState::Edit);
    QVERIFY(w->btnSalvar->isEnabled());
}

// A batch the database refuses: through the farm lookup (a farm deleted meanwhile, Abort)
// or through ApplyUpdates' count (a row the table's rule refuses).
void TestAnimal::batchRefusedByTheDatabase_data()
{
    QTest::addColumn<QString>("behindTheBack");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("repair");   // SQL, or the tag typed anew in the second row
    QTest::addColumn<QString>("expected");
    QTest::newRow("farm deleted") << "delete from fazenda where id = 2;" << kNoFarm
                                  << "insert into fazenda values (2, 'SÃO JOÃO');" << "1:5:1 13:100:1 14:200:2";
    QTest::newRow("row refused") << "alter table animal add constraint ck_tag check (tag <> '200');" << kFailed
                                 << "201" << "1:5:1 13:100:1 14:201:2";
}

void TestAnimal::batchRefusedByTheDatabase()
{
    QFETCH(QString, behindTheBack);
    QFETCH(QString, notice);
    QFETCH(QString, repair);
    QFETCH(QString, expected);

    f->isql(QStringLiteral("insert into animal values (1, '5', 1);"));
    open();
    typeBatch({{"100", "1"}, {"200", "2"}});
    key(Qt::Key_Return);   // the last farm is looked up; a new row stays untouched
    f->isql(behindTheBack);
    w->btnSalvar->click();

    QCOMPARE(dialogs->notices.last(), notice);
    QVERIFY(dialogs->errors.isEmpty());
    QCOMPARE(animals(), QStringLiteral("1:5:1"));                    // nothing of the batch stored
    QCOMPARE(shown(), QStringList{QStringLiteral("1:5:1:BOA VISTA")});   // nor left in the list
    QCOMPARE(DmDados->cdsAnimal->State(), ds::DataSetState::Browse);
    QCOMPARE(DmDados->cdsAnimal->ChangeCount(), 0);
    QCOMPARE(DmDados->Acesso->inTransaction(), nullptr);
    QCOMPARE(stored(QStringLiteral("select gen_id(gen_animal, 0) from rdb$database;")), QStringLiteral("12"));   // used up
    QCOMPARE(DmDados->cdsAnimalTemp->RecordCount(), 2);               // kept for another try
    QVERIFY(w->btnSalvar->isEnabled());
    QVERIFY(!w->cxGrid2->isHidden());

    // Put right, a second Salvar stores each animal once, with fresh keys.
    if (repair.startsWith(QLatin1String("insert"))) {
        f->isql(repair);
    } else {
        w->cxGrid2->setFocus();
        w->cxGrid2->setCurrentIndex(w->cxGrid2->model()->index(1, 0));
        type(repair);
        key(Qt::Key_Return);
    }
    dialogs->clear();
    w->btnSalvar->click();
    QCOMPARE(dialogs->notices, QStringList{kSaved});
    QCOMPARE(animals(), expected);
    QCOMPARE(shown().size(), 3);
}

void TestAnimal::farmDeletedDuringTheSave_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<bool>("foreignKey");
    QTest::newRow("batch, no foreign key") << true << false;
    QTest::newRow("batch, foreign key") << true << true;
    QTest::newRow("single, no foreign key") << false << false;
}

// The farm was looked up, then another operator deleted it: nothing is stored, on a database
// with the reference between the tables or without it, and the operator is told which farm.
void TestAnimal::farmDeletedDuringTheSave()
{
    QFETCH(bool, batch);
    QFETCH(bool, foreignKey);
    if (!foreignKey)
        f->isql(QStringLiteral("alter table animal drop constraint fk_animal_fazenda;"));
    f->isql(QStringLiteral("insert into animal values (1, '5', 1);"));
    open();
    if (batch) {
        typeBatch({{"100", "1"}, {"200", "2"}});
        key(Qt::Key_Return);
    } else {
        w->btnAlterar->click();
        w->DBEdit3->setFocus();
        w->DBEdit3->selectAll();
        type(QStringLiteral("2"));
        key(Qt::Key_Return);
        QCOMPARE(w->DBEdit4->text(), QStringLiteral("SÃO JOÃO"));
    }
    dialogs->clear();
    {
        FarmDeletedMeanwhile other(f->db, 2);
        w->btnSalvar->click();
    }
    QCOMPARE(dialogs->notices, QStringList{refusals::farmGone(2)});
    QVERIFY(dialogs->errors.isEmpty());
    QCOMPARE(animals(), QStringLiteral("1:5:1"));
    QCOMPARE(stored(QStringLiteral("select count(*) from fazenda;")), QStringLiteral("1"));
    QCOMPARE(DmDados->Acesso->inTransaction(), nullptr);
    if (batch) {
        QCOMPARE(DmDados->cdsAnimalTemp->RecordCount(), 2);   // the typed rows stay
        QVERIFY(w->btnSalvar->isEnabled());
        QVERIFY(!w->cxGrid2->isHidden());
    }
}

void TestAnimal::valueBeingTypedIsTaken()
{
    open();
    w->btnIncluir->click();
    type(QStringLiteral("100"));
    key(Qt::Key_Return);
    type(QStringLiteral("1"));   // the cell's editor is still open
    QVERIFY(QApplication::focusWidget() != w->cxGrid2);
    w->btnSalvar->click();
    QCOMPARE(dialogs->notices.last(), kSaved);
    QCOMPARE(animals(), QStringLiteral("11:100:1"));

    // The same in the single-record editor.
    w->btnAlterar->click();
    QTest::keyClick(w->DBEdit2, Qt::Key_End);
    type(QStringLiteral("7"));
    w->btnSalvar->click();
    QCOMPARE(animals(), QStringLiteral("11:1007:1"));
}

void TestAnimal::alterarSavesOneAnimal()
{
    f->isql(QStringLiteral("insert into animal values (1, '5', 1); insert into animal values (2, '6', 2);"));
    open();
    QCOMPARE(w->DBEdit2->text(), QStringLiteral("5"));
    w->btnProximo->click();
    QCOMPARE(w->DBEdit4->text(), QStringLiteral("SÃO JOÃO"));
    w->btnAlterar->click();
    QCOMPARE(DmDados->cdsAnimal->State(), ds::DataSetState::Edit);
    w->DBEdit2->selectAll();
    type(QStringLiteral("66"));
    key(Qt::Key_Return);   // on to the farm key
    QCOMPARE(QApplication::focusWidget(), w->DBEdit3);
    w->btnSalvar->click();
    QVERIFY(dialogs->notices.isEmpty());
    QCOMPARE(animals(), QStringLiteral("1:5:1 2:66:2"));
    QCOMPARE(DmDados->cdsAnimal->State(), ds::DataSetState::Browse);
    QVERIFY(!w->btnSalvar->isEnabled() && w->btnIncluir->isEnabled());
    QCOMPARE(w->PageControl1->currentIndex(), 1);
    QVERIFY(w->cxGrid2->isHidden());
}

void TestAnimal::alterarOnAnEmptyList()
{
    open();
    w->btnAlterar->click();
    QCOMPARE(DmDados->cdsAnimal->State(), ds::DataSetState::Insert);
    w->btnSalvar->click();   // neither a batch nor a change: nothing happens
    QVERIFY(dialogs->all.isEmpty());
    QVERIFY(w->btnSalvar->isEnabled());
    QCOMPARE(DmDados->cdsAnimal->State(), ds::DataSetState::Insert);
    w->btnCancelar->click();
    QCOMPARE(DmDados->cdsAnimal->State(), ds::DataSetState::Browse);
    QVERIFY(w->btnIncluir->isEnabled());
    QCOMPARE(animals(), QString());
}

void TestAnimal::farmKeyEditorClearsAndLooksUp()
{
    f->isql(QStringLiteral("insert into animal values (1, '5', 1);"));
    open();
    w->btnAlterar->click();
    w->DBEdit3->setFocus();
    w->DBEdit3->selectAll();
    type(QStringLiteral("2"));
    QCOMPARE(w->DBEdit4->text(), QString());   // cleared at once
    key(Qt::Key_Return);
    QCOMPARE(w->DBEdit4->text(), QStringLiteral("SÃO JOÃO"));
    QVERIFY(dialogs->notices.isEmpty());

    w->DBEdit3->setFocus();
    w->DBEdit3->selectAll();
    type(QStringLiteral("9"));
    key(Qt::Key_Return);
    QCOMPARE(dialogs->notices, QStringList{kNoFarm});
    QCOMPARE(w->DBEdit3->text(), QStringLiteral("0"));
    QCOMPARE(w->DBEdit4->text(), QString());

    // Moving from animal to animal in browse mode clears nothing.
    w->btnCancelar->click();
    QCOMPARE(w->DBEdit4->text(), QStringLiteral("BOA VISTA"));
}

void TestAnimal::pickerIntoTheEditTab()
{
    f->isql(QStringLiteral("insert into animal values (1, '5', 1);"));
    open();
    w->btnAlterar->click();
    QTimer::singleShot(0, [] {
        DmDados->cdsFazenda->Last();
        FrmFazenda->btnSelecionar->click();
    });
    w->BitBtn1->click();
    QCOMPARE(FrmFazenda, nullptr);
    QCOMPARE(w->DBEdit3->text(), QStringLiteral("2"));
    QCOMPARE(w->DBEdit4->text(), QStringLiteral("SÃO JOÃO"));   // written last, not cleared
    w->btnSalvar->click();
    QCOMPARE(animals(), QStringLiteral("1:5:2"));
}

void TestAnimal::pickerIntoABatchRow()
{
    open();
    typeBatch({{"100", "1"}, {"200", "1"}});
    key(Qt::Key_Return);
    type(QStringLiteral("300"));
    key(Qt::Key_Return);   // the farm cell of the third row
    // F4 on the first row's farm cell chooses for that row only; the third keeps its place.
    w->cxGrid2->setCurrentIndex(w->cxGrid2->model()->index(0, 1));
    QTimer::singleShot(0, [] {
        DmDados->cdsFazenda->Last();
        FrmFazenda->btnSelecionar->click();
    });
    key(Qt::Key_F4);
    QCOMPARE(FrmFazenda, nullptr);
    QAbstractItemModel* m = w->cxGrid2->model();
    QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("2"));
    QCOMPARE(m->index(0, 2).data().toString(), QStringLiteral("SÃO JOÃO"));
    QCOMPARE(m->index(1, 1).data().toString(), QStringLiteral("1"));
    QCOMPARE(m->index(2, 0).data().toString(), QStringLiteral("300"));

    // The cell's button with the mouse, on the third row.
    const QRect cell = w->cxGrid2->visualRect(m->index(2, 1));
    QTimer::singleShot(0, [] { FrmFazenda->btnSelecionar->click(); });   // the first farm
    QTest::mouseClick(w->cxGrid2->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 4, cell.center().y()));
    QCOMPARE(m->index(2, 2).data().toString(), QStringLiteral("BOA VISTA"));
    w->btnSalvar->click();
    QCOMPARE(animals(), QStringLiteral("11:100:2 12:200:1 13:300:1"));
}

void TestAnimal::cancelarDropsEverything()
{
    f->isql(QStringLiteral("insert into animal values (1, '5', 1);"));
    open();
    typeBatch({{"100", "1"}, {"200", ""}});
    w->btnCancelar->click();
    QCOMPARE(bufferRows(), 0);
    QVERIFY(!w->cxGrid2->isHidden());   // as before
    QVERIFY(w->btnIncluir->isEnabled());
    w->btnAlterar->click();
    w->DBEdit2->selectAll();
    type(QStringLiteral("9"));
    w->btnCancelar->click();
    QCOMPARE(w->DBEdit2->text(), QStringLiteral("5"));
    QCOMPARE(animals(), QStringLiteral("1:5:1"));
    QVERIFY(dialogs->errors.isEmpty());
}

void TestAnimal::excluir()
{
    open();
    w->btnExcluir->click();
    QCOMPARE(dialogs->notices.last(), kNone);

    f->isql(QStringLiteral("insert into animal values (1, '5', 1); insert into animal values (2, '6', 2);"));
    w->FormShow(w.get());
    w->btnProximo->click();
    dialogs->answers.enqueue(false);
    w->btnExcluir->click();
    QCOMPARE(dialogs->confirmations.last(), QStringLiteral("Deseja realmente excluir o animal tag: \"6\" ?"));
    QCOMPARE(shown().size(), 2);
    dialogs->answers.enqueue(true);
    w->btnExcluir->click();
    QCOMPARE(shown(), QStringList{QStringLiteral("1:5:1:BOA VISTA")});
    QCOMPARE(animals(), QStringLiteral("1:5:1"));
    QVERIFY(w->btnIncluir->isEnabled() && !w->btnCancelar->isEnabled());
}

void TestAnimal::refusedSingleSaveAndExcluir()
{
    f->isql(QStringLiteral("insert into animal values (1, '5', 1); insert into animal values (2, '6', 2);"));
    open();
    w->btnAlterar->click();
    w->DBEdit2->selectAll();
    type(QStringLiteral("55"));
    // Another operator, on a connection of its own, changes the animal meanwhile.
    auto other = f->db.connect();
    {
        auto tx = other->startTransaction();
        other->execute(QStringLiteral("update animal set tag = '50' where id = 1"), {}, *tx);
        tx->commit();
    }
    w->btnSalvar->click();
    QCOMPARE(dialogs->notices.size(), 1);
    QVERIFY2(dialogs->notices[0].contains(QStringLiteral("não foi gravado")), qPrintable(dialogs->notices[0]));
    QCOMPARE(animals(), QStringLiteral("1:50:1 2:6:2"));
    // Still editing, with what was typed, over the row as now stored.
    QCOMPARE(DmDados->cdsAnimal->State(), ds::DataSetState::Edit);
    QCOMPARE(w->DBEdit2->text(), QStringLiteral("55"));
    QCOMPARE(w->DBEdit3->text(), QStringLiteral("1"));
    QCOMPARE(w->DBEdit4->text(), QStringLiteral("BOA VISTA"));
    QVERIFY(w->btnSalvar->isEnabled() && w->btnCancelar->isEnabled() && w->GroupBox1->isEnabled());
    QCOMPARE(DmDados->cdsAnimal->ChangeCount(), 0);
    // Corrected and saved again.
    dialogs->clear();
    w->DBEdit2->setFocus();
    w->DBEdit2->selectAll();
    type(QStringLiteral("56"));
    w->btnSalvar->click();
    QVERIFY2(dialogs->all.isEmpty(), qPrintable(dialogs->all.join('|')));
    QCOMPARE(animals(), QStringLiteral("1:56:1 2:6:2"));
    QVERIFY(!w->btnSalvar->isEnabled());

    // Its farm deleted meanwhile: the database refuses the farm key, the typed values stay.
    dialogs->clear();
    w->btnProximo->click();
    w->btnAlterar->click();
    w->DBEdit3->setFocus();
    w->DBEdit3->selectAll();
    type(QStringLiteral("1"));
    key(Qt::Key_Return);
    QCOMPARE(w->DBEdit4->text(), QStringLiteral("BOA VISTA"));
    f->isql(QStringLiteral("update animal set fazenda = 2 where id = 1; delete from fazenda where id = 1;"));
    w->btnSalvar->click();
    QCOMPARE(dialogs->notices.size(), 1);
    QCOMPARE(DmDados->cdsAnimal->State(), ds::DataSetState::Edit);
    QCOMPARE(w->DBEdit3->text(), QStringLiteral("1"));
    QCOMPARE(w->DBEdit4->text(), QStringLiteral("BOA VISTA"));
    QCOMPARE(animals(), QStringLiteral("1:56:2 2:6:2"));
    w->btnCancelar->click();   // answered Sim
    QCOMPARE(dialogs->confirmations, QStringList{QStringLiteral("Descartar as alterações?")});
    QCOMPARE(w->DBEdit3->text(), QStringLiteral("2"));

    dialogs->clear();
    f->isql(QStringLiteral("delete from animal where id = 2;"));
    w->btnExcluir->click();
    QCOMPARE(dialogs->notices.size(), 1);
    QVERIFY(dialogs->notices[0].contains(QStringLiteral("não foi excluído")));
    QCOMPARE(shown(), QStringList{QStringLiteral("1:56:2:SÃO JOÃO")});
}

// Another operator deletes the animal being changed: the save is refused, and what was
// typed stays as a new row, which the next Salvar stores as a new animal, or Cancelar drops.
void TestAnimal::animalDeletedMeanwhile_data()
{
    QTest::addColumn<bool>("saveAgain");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("shownAfter");
    QTest::newRow("Salvar") << true << "2:6:2 11:55:1"
                            << QStringList{QStringLiteral("2:6:2:SÃO JOÃO"), QStringLiteral("11:55:1:BOA VISTA")};
    QTest::newRow("Cancelar") << false << "2:6:2" << QStringList{QStringLiteral("2:6:2:SÃO JOÃO")};
}

void TestAnimal::animalDeletedMeanwhile()
{
    QFETCH(bool, saveAgain);
    QFETCH(QString, stored);
    QFETCH(QStringList, shownAfter);
    f->isql(QStringLiteral("insert into animal values (1, '5', 1); insert into animal values (2, '6', 2);"));
    open();
    w->btnAlterar->click();
    w->DBEdit2->selectAll();
    type(QStringLiteral("55"));
    f->isql(QStringLiteral("delete from animal where id = 1;"));
    w->btnSalvar->click();
    QCOMPARE(dialogs->notices, QStringList{refusals::animalNotSaved(QStringLiteral("55"))});
    QCOMPARE(DmDados->cdsAnimal->State(), ds::DataSetState::Insert);
    QCOMPARE(w->DBEdit2->text(), QStringLiteral("55"));
    QCOMPARE(w->DBEdit3->text(), QStringLiteral("1"));
    QCOMPARE(w->DBEdit4->text(), QStringLiteral("BOA VISTA"));
    QVERIFY(w->btnSalvar->isEnabled() && w->btnCancelar->isEnabled());

    dialogs->clear();
    (saveAgain ? w->btnSalvar : w->btnCancelar)->click();   // Cancelar's question answered Sim
    QCOMPARE(dialogs->notices, QStringList());
    QCOMPARE(animals(), stored);
    QCOMPARE(DmDados->cdsAnimal->State(), ds::DataSetState::Browse);
    QCOMPARE(shown(), shownAfter);
    QVERIFY(w->btnIncluir->isEnabled() && !w->btnSalvar->isEnabled());
}

void TestAnimal::discardAsksFirst_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("work");   // what is typed before the path is taken
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("question");   // empty: none
    const QString two = QStringLiteral("Descartar os 2 registros digitados?");
    for (const char* path : {"Cancelar", "Sair", "close"}) {
        QTest::addRow("%s, batch, Não", path) << path << "batch" << false << two;
        QTest::addRow("%s, batch, Sim", path) << path << "batch" << true << two;
        QTest::addRow("%s, empty batch", path) << path << "empty batch" << true << QString();
        QTest::addRow("%s, change, Não", path) << path << "change" << false << "Descartar as alterações?";
        QTest::addRow("%s, change, Sim", path) << path << "change" << true << "Descartar as alterações?";
        QTest::addRow("%s, no change", path) << path << "no change" << true << QString();
    }
    QTest::addRow("Cancelar, one row being typed") << "Cancelar" << "one row" << false << "Descartar o registro digitado?";
}

void TestAnimal::discardAsksFirst()
{
    QFETCH(QString, path);
    QFETCH(QString, work);
    QFETCH(bool, answer);
    QFETCH(QString, question);
    f->isql(QStringLiteral("insert into animal values (1, '5', 1);"));
    open();
    if (work == QLatin1String("batch")) {
        typeBatch({{"100", "1"}, {"200", ""}});
        key(Qt::Key_Return);   // the grid appends an empty row, which is no typed work
    } else if (work == QLatin1String("empty batch")) {
        w->btnIncluir->click();
    } else if (work == QLatin1String("one row")) {
        w->btnIncluir->click();
        type(QStringLiteral("7"));   // still in the cell's editor
    } else {
        w->btnAlterar->click();
        if (work == QLatin1String("change")) {
            w->DBEdit2->selectAll();
            type(QStringLiteral("9"));
        }
    }
    const int rowsBefore = bufferRows();
    dialogs->clear();
    dialogs->answers.enqueue(answer);
    if (path == QLatin1String("Cancelar"))
        w->btnCancelar->click();
    else if (path == QLatin1String("Sair"))
        ui::guarded([&] { w->btnSairClick(w->btnSair); });   // Sair is disabled while editing
    else
        w->close();

    QCOMPARE(dialogs->confirmations, question.isEmpty() ? QStringList{} : QStringList{question});
    QVERIFY2(dialogs->errors.isEmpty(), qPrintable(dialogs->errors.join('|')));
    if (!question.isEmpty() && !answer) {
        // Everything as it was.
        QVERIFY(w->isVisible() && w->btnSalvar->isEnabled() && w->GroupBox1->isEnabled());
        QCOMPARE(bufferRows(), rowsBefore);
        if (work == QLatin1String("change")) {
            QCOMPARE(DmDados->cdsAnimal->State(), ds::DataSetState::Edit);
            QCOMPARE(w->DBEdit2->text(), QStringLiteral("9"));
        } else {
            QCOMPARE(DmDados->cdsAnimalTemp->textAt(0, DmDados->cdsAnimalTempTAG->index()),
                     work == QLatin1String("one row") ? QStringLiteral("7") : QStringLiteral("100"));
        }
    } else {
        QCOMPARE(bufferRows(), 0);
        QCOMPARE(DmDados->cdsAnimal->State(), ds::DataSetState::Browse);
        QCOMPARE(w->isVisible(), path == QLatin1String("Cancelar"));
    }
    QCOMPARE(animals(), QStringLiteral("1:5:1"));
}

void TestAnimal::openedFromTheMenu()
{
    f->isql(QStringLiteral("insert into animal values (1, '5', 1);"));
    QStringList seen;
    QTimer::singleShot(0, [&] {
        seen << FrmAnimal->windowTitle() << QString::number(FrmAnimal->PageControl1->currentIndex())
             << QString::number(DmDados->cdsAnimal->RecordCount());
        // A double-click on the list in browse mode ends the window with mrOk.
        QTest::mouseDClick(FrmAnimal->cxGrid1->viewport(), Qt::LeftButton, {},
                           FrmAnimal->cxGrid1->visualRect(FrmAnimal->cxGrid1->model()->index(0, 1)).center());
    });
    QCOMPARE(ui::openModal(FrmAnimal), int(TBase::mrOk));
    QCOMPARE(seen, (QStringList{"Cadastro - Animal", "0", "1"}));
    QCOMPARE(FrmAnimal, nullptr);
}

QTEST_MAIN(TestAnimal)
#include "tst_animal.moc"
