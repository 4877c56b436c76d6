// The farm registry on a real database, and the farm picker that writes a chosen farm into
// an animal row: what is stored, what the operator is told, and FrmFazenda afterwards.
#include <QtTest>
#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>

#include "DmFixture.h"
#include "Typing.h"
#include "WhenModal.h"
#include "ui/DBEdit.h"
#include "ui/Dialogs.h"
#include "ui/OpenModal.h"
#include "views/FarmPicker.h"
#include "views/ViewFazenda.h"

namespace {

// Fills an editor as an operator would, by key presses, so that what the editor does to typed text
// (upper case, the limit of 60) applies here too. With an empty text the editor is left empty,
// which the rows "empty" of farmNameIsCleaned rely on.
void replaceText(ui::DBEdit* edit, const QString& text)
{
    // Without the selection, Backspace would take away a single character and the new text would
    // join what is left of the old one.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    typeText(edit, text);
}

// The farms as the dataset holds them in memory, in its row order; stored() asks the database
// instead. Rows are read by index, with no stepping from row to row, so a test can call this
// between two checks of the current row.
QStringList farmNames()
{
    QStringList names;
    for (int r = 0; r < DmDados->cdsFazenda->RecordCount(); ++r)
        names << DmDados->cdsFazenda->textAt(r, DmDados->cdsFazendaNOME->index());
    return names;
}

// Told when Excluir is pressed with no farm in the list; excluir() expects it in place of the
// delete question.
const QString kNone = QStringLiteral("Não existem registros para excluir. Verifique !");

} // namespace

// Tests of the farm window and the farm picker, each on a fixture of its own. A test puts farms in
// with SQL, works the window by clicks and keys, then compares three things: the dataset
// (farmNames, State, ChangeCount), the table (stored) and the dialogs, which the fixture records
// instead of showing. Answers to questions are queued in dialogs.answers before the click that
// asks; with none queued, the answer is Sim.
class TestFazenda : public QObject {
    Q_OBJECT

    std::unique_ptr<DmFixture> f;

    // Reads the table itself. Compared with farmNames(), it tells a change that reached the
    // database from one that stayed in the dataset.
    QString stored(const QString& sql) { return f->scalar(sql); }

private slots:
    // Runs before each test and before each data row, so farms, generator values and recorded
    // dialogs do not pass from one row to the next. If the check fails, Qt Test does not run the
    // test's body.
    void init()
    {
        f = std::make_unique<DmFixture>();
        QVERIFY(f->isValid());
    }
    // The windows are locals of the test functions, so they are gone before the fixture they work
    // on is destroyed here.
    void cleanup() { f.reset(); }

    void layoutAndAccessibility();
    void showingReloadsTheFarms();
    void newFarmGetsTheNextKey();
    // A slot ending in _data supplies the rows for the slot of the same name without the suffix,
    // which then runs once for each row.
    void duplicateNameIsRefused_data();
    void duplicateNameIsRefused();
    void renameToAnotherFarmsName();
    void cancelDropsTheChange();
    void farmNameIsCleaned_data();
    void farmNameIsCleaned();
    void discardAsksFirst_data();
    void discardAsksFirst();
    void excluir();
    void enterOnTheDeleteQuestionKeepsTheFarm();
    void farmWithAnimalsIsNotDeleted_data();
    void farmWithAnimalsIsNotDeleted();
    void changedBehindTheWindowsBack();
    void openedFromTheMenu();
    void picker_data();
    void picker();
    void pickerIntoARowNotBeingEdited();
};

void TestFazenda::layoutAndAccessibility()
{
    TFrmFazenda w;
    // The window has to be active, not just visible, or the checks of focusWidget() further down
    // would fail.
    QVERIFY(showActive(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("Cadastro - Fazenda"));
    QCOMPARE(w.PageControl1->currentIndex(), 0);
    QCOMPARE(w.cxGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Id"));
    QCOMPARE(w.cxGrid1->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    // Each label stands above its editor, flush left; the name's pair below the key's.
    QVERIFY(w.Label1->x() == w.DBEdit1->x() && w.Label1->geometry().bottom() < w.DBEdit1->y());
    QVERIFY(w.Label2->x() == w.DBEdit2->x() && w.Label2->geometry().bottom() < w.DBEdit2->y());
    QVERIFY(w.DBEdit1->geometry().bottom() < w.Label2->y());
    QVERIFY(w.Label1->font().bold());
    QVERIFY(w.DBEdit1->isReadOnly());
    QCOMPARE(QAccessible::queryAccessibleInterface(w.DBEdit1)->text(QAccessible::Name), QStringLiteral("Id"));
    QCOMPARE(QAccessible::queryAccessibleInterface(w.DBEdit2)->text(QAccessible::Name), QStringLiteral("Nome"));
    QCOMPARE(QAccessible::queryAccessibleInterface(w.btnIncluir)->text(QAccessible::Name), QStringLiteral("Incluir"));
    QCOMPARE(QAccessible::queryAccessibleInterface(w.cxGrid1)->text(QAccessible::Name), QStringLiteral("Fazendas"));
    // Tab order on the edit tab: the key, then the name, then the tool bar.
    QCOMPARE(w.DBEdit1->nextInFocusChain(), w.DBEdit2);
    // No farm has been inserted here, yet Alterar still brings the focus to the name.
    w.btnAlterar->click();
    QCOMPARE(QApplication::focusWidget(), w.DBEdit2);
    // Return in the name moves the focus on, as Tab would, and does not save.
    QTest::keyClick(w.DBEdit2, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.btnCancelar);
    w.btnCancelar->click();
}

void TestFazenda::showingReloadsTheFarms()
{
    // Inserted with key 2 before key 1, so the order expected below cannot come from the order of
    // insertion.
    f->isql(QStringLiteral("insert into fazenda values (2, 'SEGUNDA'); insert into fazenda values (1, 'PRIMEIRA');"));
    {
        TFrmFazenda w;
        QVERIFY(showActive(&w));
        QCOMPARE(farmNames(), (QStringList{QStringLiteral("PRIMEIRA"), QStringLiteral("SEGUNDA")}));
        QCOMPARE(DmDados->cdsFazenda->RecNo(), 0);
        QCOMPARE(w.DBEdit2->text(), QStringLiteral("PRIMEIRA"));
        // The buttons move the dataset's current row, and both the editor and the grid's current
        // row must follow it. RecNo and the grid count from 0, so the second farm is row 1.
        w.btnProximo->click();
        QCOMPARE(w.DBEdit2->text(), QStringLiteral("SEGUNDA"));
        QCOMPARE(w.cxGrid1->currentIndex().row(), 1);
        w.btnAnterior->click();
        QCOMPARE(DmDados->cdsFazenda->RecNo(), 0);
        // Closed in edit mode: the pending change is dropped at the next showing.
        w.btnAlterar->click();
        replaceText(w.DBEdit2, QStringLiteral("NUNCA"));
        // Closing with a changed name asks whether to discard it; nothing is queued, so the answer
        // is Sim and the window closes.
        w.close();
    }
    // Changed while no farm window is open. A second window on the same data module must show the
    // new name, which it can do only by reading the table again.
    f->isql(QStringLiteral("update fazenda set nome = 'PRIMEIRA ALTERADA' where id = 1;"));
    TFrmFazenda again;
    QVERIFY(showActive(&again));
    QCOMPARE(farmNames(), (QStringList{QStringLiteral("PRIMEIRA ALTERADA"), QStringLiteral("SEGUNDA")}));
    QCOMPARE(DmDados->cdsFazenda->State(), ds::DataSetState::Browse);
}

void TestFazenda::newFarmGetsTheNextKey()
{
    // The generator holds the last key given, so the farm saved below gets 42.
    f->isql(QStringLiteral("set generator gen_fazenda to 41;"));
    TFrmFazenda w;
    QVERIFY(showActive(&w));
    w.btnIncluir->click();
    QCOMPARE(DmDados->cdsFazenda->State(), ds::DataSetState::Insert);
    QCOMPARE(QApplication::focusWidget(), w.DBEdit2);
    typeText(w.DBEdit2, QStringLiteral("são joão"));
    QCOMPARE(w.DBEdit2->text(), QStringLiteral("SÃO JOÃO"));
    // The name already has 8 characters; with the blank that makes 9, so 51 of the 60 letters fit
    // and the other 9 are dropped.
    typeText(w.DBEdit2, QStringLiteral(" ") + QString(60, QLatin1Char('x')));
    QCOMPARE(w.DBEdit2->text().size(), 60);   // the 61st character is refused
    // Taken from the editor and not from what was typed, since the shortened name is the one that
    // must be stored.
    const QString name = w.DBEdit2->text();
    w.btnSalvar->click();

    QVERIFY(f->dialogs.all.isEmpty());
    QCOMPARE(stored(QStringLiteral("select id || '|' || nome from fazenda;")), QStringLiteral("42|") + name);
    QCOMPARE(DmDados->cdsFazendaID->asInteger(), 42);
    QCOMPARE(w.DBEdit1->text(), QStringLiteral("42"));
    // No change may stay pending after a save, or a later one would send it again.
    QCOMPARE(DmDados->cdsFazenda->ChangeCount(), 0);
    // Browse mode, with the edit tab still in front.
    QVERIFY(!w.GroupBox1->isEnabled());
    QCOMPARE(w.PageControl1->currentIndex(), 1);
    QVERIFY(w.btnAnterior->isEnabled() && w.btnProximo->isEnabled() && w.btnSair->isEnabled());
    QVERIFY(!w.btnSalvar->isEnabled());
}

// A name with a quote would end a text literal early if it were pasted into the SQL of the name
// check; the accented name checks that the comparison holds beyond plain letters.
void TestFazenda::duplicateNameIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "BOA VISTA";
    QTest::newRow("quote") << "D'AVILA";
    QTest::newRow("accented") << "SÃO JOÃO";
}

void TestFazenda::duplicateNameIsRefused()
{
    QFETCH(QString, name);
    TFrmFazenda w;
    QVERIFY(showActive(&w));
    w.btnIncluir->click();
    // Typed in lower case: the editor turns it into upper case, so the stored farm has the same
    // name as the second one typed below.
    typeText(w.DBEdit2, name.toLower());
    w.btnSalvar->click();
    QVERIFY(f->dialogs.all.isEmpty());   // a quote does not break the name check
    QCOMPARE(stored(QStringLiteral("select count(*) from fazenda;")), QStringLiteral("1"));
    // An increment of 0 reads the generator without moving it, so asking does not spoil the
    // comparison after the refusal.
    const QString key = stored(QStringLiteral("select gen_id(gen_fazenda, 0) from rdb$database;"));

    w.btnIncluir->click();
    typeText(w.DBEdit2, name);
    w.btnSalvar->click();
    // A new farm with exactly the name of another is refused outright, with a notice and no
    // choice. The insert is dropped and the window goes back to browse mode.
    QCOMPARE(f->dialogs.notices,
             QStringList{QStringLiteral("Já existe uma fazenda chamada: \"%1\". O processo será encerrado!").arg(name)});
    QCOMPARE(stored(QStringLiteral("select count(*) from fazenda;")), QStringLiteral("1"));
    QCOMPARE(stored(QStringLiteral("select gen_id(gen_fazenda, 0) from rdb$database;")), key);   // no key drawn
    QCOMPARE(farmNames(), QStringList{name});
    QCOMPARE(DmDados->cdsFazenda->State(), ds::DataSetState::Browse);
    QVERIFY(w.btnIncluir->isEnabled());
    QCOMPARE(w.PageControl1->currentIndex(), 1);
}

// Unlike a new farm, a rename to the exact name of another farm is not refused: the operator is
// asked, and after Sim two farms bear the same name.
void TestFazenda::renameToAnotherFarmsName()
{
    f->isql(QStringLiteral("insert into fazenda values (1, 'A'); insert into fazenda values (2, 'B');"));
    TFrmFazenda w;
    QVERIFY(showActive(&w));
    w.btnProximo->click();
    w.btnAlterar->click();
    QCOMPARE(DmDados->cdsFazenda->State(), ds::DataSetState::Edit);
    replaceText(w.DBEdit2, QStringLiteral("a"));
    w.btnSalvar->click();   // asked first; Yes
    QCOMPARE(f->dialogs.all, QStringList{QStringLiteral("Já existe a fazenda A. Gravar mesmo assim?")});
    // In Firebird list() gives a blob, so it is cast to text. The inner select puts the farms in
    // key order, giving 1A before 2A.
    QCOMPARE(stored(QStringLiteral("select cast(list(id || nome) as varchar(100)) from (select id, nome from fazenda order by id);")),
             QStringLiteral("1A,2A"));
}

// Cancelar from both modes: out of an insert the new row must vanish from the list, and out of a
// change the old name must return to the dataset and the editor.
void TestFazenda::cancelDropsTheChange()
{
    f->isql(QStringLiteral("insert into fazenda values (1, 'A');"));
    TFrmFazenda w;
    QVERIFY(showActive(&w));
    w.btnIncluir->click();
    typeText(w.DBEdit2, QStringLiteral("NOVA"));
    w.btnCancelar->click();
    QCOMPARE(farmNames(), QStringList{QStringLiteral("A")});
    w.btnAlterar->click();
    replaceText(w.DBEdit2, QStringLiteral("MUDOU"));
    w.btnCancelar->click();
    QCOMPARE(farmNames(), QStringList{QStringLiteral("A")});
    QCOMPARE(w.DBEdit2->text(), QStringLiteral("A"));
    QCOMPARE(stored(QStringLiteral("select nome from fazenda;")), QStringLiteral("A"));
    // Each Cancelar asked first (the script answers Sim).
    QCOMPARE(f->dialogs.all, QStringList(2, QStringLiteral("Descartar as alterações?")));
}

// Excluir in three steps: on an empty list it gives a notice and asks nothing, answered Não it
// keeps the farm, and answered Sim it removes the farm from both the dataset and the table.
void TestFazenda::excluir()
{
    TFrmFazenda w;
    QVERIFY(showActive(&w));
    w.btnExcluir->click();
    QCOMPARE(f->dialogs.all, QStringList{kNone});

    f->dialogs.clear();
    f->isql(QStringLiteral("insert into fazenda values (1, 'A'); insert into fazenda values (2, 'D''AVILA');"));
    // The window is already open, so its show handler is called directly to load the farms just
    // inserted.
    w.FormShow(&w);
    w.btnProximo->click();
    // One answer serves one question, so the second Excluir below needs an answer of its own.
    f->dialogs.answers.enqueue(false);
    w.btnExcluir->click();
    QCOMPARE(f->dialogs.confirmations, QStringList{QStringLiteral("Deseja realmente excluir a fazenda: \"D'AVILA\"")});
    QCOMPARE(farmNames().size(), 2);
    QCOMPARE(stored(QStringLiteral("select count(*) from fazenda;")), QStringLiteral("2"));

    f->dialogs.answers.enqueue(true);
    w.btnExcluir->click();
    QCOMPARE(farmNames(), QStringList{QStringLiteral("A")});
    QCOMPARE(stored(QStringLiteral("select cast(list(nome) as varchar(100)) from fazenda;")), QStringLiteral("A"));
    QCOMPARE(f->dialogs.notices, QStringList{});
    // The buttons keep their state.
    QVERIFY(w.btnIncluir->isEnabled() && w.btnExcluir->isEnabled() && !w.btnCancelar->isEnabled());
}

// With the foreign key the database itself would reject the delete. Without it the database would
// accept it and leave an animal with no farm, so the refusal has to come from the program.
void TestFazenda::farmWithAnimalsIsNotDeleted_data()
{
    QTest::addColumn<bool>("foreignKey");
    QTest::newRow("foreign key") << true;
    QTest::newRow("no foreign key") << false;
}

// Refused on a database that lacks the reference from animals to farms as well.
void TestFazenda::farmWithAnimalsIsNotDeleted()
{
    QFETCH(bool, foreignKey);
    if (!foreignKey)
        f->isql(QStringLiteral("alter table animal drop constraint fk_animal_fazenda;"));
    f->isql(QStringLiteral("insert into fazenda values (1, 'COM GADO'); insert into animal values (1, '10', 1);"));
    TFrmFazenda w;
    QVERIFY(showActive(&w));
    w.btnExcluir->click();
    QCOMPARE(f->dialogs.notices.size(), 1);
    QVERIFY2(f->dialogs.notices[0].contains(QLatin1String("possui animais")), qPrintable(f->dialogs.notices[0]));
    QVERIFY(f->dialogs.notices[0].contains(QLatin1String("COM GADO")));
    QCOMPARE(farmNames(), QStringList{QStringLiteral("COM GADO")});
    // The refused delete may not stay pending in the dataset, where a later save could send it
    // again.
    QCOMPARE(DmDados->cdsFazenda->ChangeCount(), 0);
    QCOMPARE(stored(QStringLiteral("select count(*) from fazenda;")), QStringLiteral("1"));
}

// Four conflicts with another operator, one after the other on the same window: a farm renamed
// while it is edited, saved again over that name, deleted while it is edited, and deleted before
// Excluir. Each step starts from the state the last one left, so their order matters.
void TestFazenda::changedBehindTheWindowsBack()
{
    f->isql(QStringLiteral("insert into fazenda values (1, 'A'); insert into fazenda values (2, 'B');"
                           "set generator gen_fazenda to 2;"));
    TFrmFazenda w;
    QVERIFY(showActive(&w));
    w.btnProximo->click();
    w.btnAlterar->click();
    replaceText(w.DBEdit2, QStringLiteral("MINHA"));
    // Another operator, on a connection of its own, renames the farm meanwhile.
    auto other = f->db.connect();
    {
        // The other change must be committed before Salvar is pressed, or the window would meet an
        // open transaction and not a changed row.
        auto tx = other->startTransaction();
        other->execute(QStringLiteral("update fazenda set nome = 'DELES' where id = 2"), {}, *tx);
        tx->commit();
    }
    w.btnSalvar->click();
    QCOMPARE(f->dialogs.all.size(), 1);
    QVERIFY2(f->dialogs.notices.value(0).contains(QStringLiteral("não foi gravada")), qPrintable(f->dialogs.all.join('|')));
    QCOMPARE(stored(QStringLiteral("select nome from fazenda where id = 2;")), QStringLiteral("DELES"));
    // What was typed is still there, in edit mode, over the row as now stored.
    QCOMPARE(DmDados->cdsFazenda->State(), ds::DataSetState::Edit);
    QCOMPARE(w.DBEdit2->text(), QStringLiteral("MINHA"));
    QCOMPARE(DmDados->cdsFazendaID->asInteger(), 2);
    QVERIFY(w.GroupBox1->isEnabled() && w.btnSalvar->isEnabled() && w.btnCancelar->isEnabled() && !w.btnSair->isEnabled());
    QCOMPARE(DmDados->cdsFazenda->ChangeCount(), 0);
    // Saved again, over the other operator's name.
    f->dialogs.clear();
    // The second save goes through because the row was read again after the first: it is now
    // compared with DELES, the name in the table, and no longer with B.
    w.btnSalvar->click();
    QVERIFY2(f->dialogs.all.isEmpty(), qPrintable(f->dialogs.all.join('|')));
    QCOMPARE(stored(QStringLiteral("select nome from fazenda where id = 2;")), QStringLiteral("MINHA"));
    QCOMPARE(farmNames(), (QStringList{QStringLiteral("A"), QStringLiteral("MINHA")}));

    // A farm deleted meanwhile: the typed name stays, as a new farm; Cancelar asks first.
    f->dialogs.clear();
    w.btnAlterar->click();
    replaceText(w.DBEdit2, QStringLiteral("OUTRA"));
    f->isql(QStringLiteral("delete from fazenda where id = 2;"));
    w.btnSalvar->click();
    QCOMPARE(f->dialogs.notices.size(), 1);
    // With its row gone there is nothing left to update, so the edit has become an insert and the
    // typed name can still be saved.
    QCOMPARE(DmDados->cdsFazenda->State(), ds::DataSetState::Insert);
    QCOMPARE(w.DBEdit2->text(), QStringLiteral("OUTRA"));
    f->dialogs.answers.enqueue(false);
    w.btnCancelar->click();
    QCOMPARE(f->dialogs.confirmations, QStringList{QStringLiteral("Descartar as alterações?")});
    QCOMPARE(w.DBEdit2->text(), QStringLiteral("OUTRA"));
    f->dialogs.clear();
    w.btnSalvar->click();
    QVERIFY2(f->dialogs.all.isEmpty(), qPrintable(f->dialogs.all.join('|')));
    QCOMPARE(stored(QStringLiteral("select cast(list(nome) as varchar(100)) from (select nome from fazenda order by id);")),
             QStringLiteral("A,OUTRA"));

    // Deleting a farm another operator has deleted.
    f->dialogs.clear();
    f->isql(QStringLiteral("delete from fazenda where id = 1;"));
    // Back to farm A, which the window still lists although its row has just been deleted from the
    // table.
    w.btnAnterior->click();
    w.btnExcluir->click();
    QCOMPARE(f->dialogs.notices.size(), 1);
    QVERIFY(f->dialogs.notices[0].contains(QStringLiteral("não foi excluída")));
    // After the notice the list matches the table: the farm that no longer exists has left it.
    QCOMPARE(farmNames(), QStringList{QStringLiteral("OUTRA")});
}

// Blanks at the ends are cut and inner runs become one blank, and the name is judged after that: "
// JÁ   EXISTE " becomes JÁ EXISTE, the farm inserted by the test, and is refused. A name of blanks
// counts as no name.
void TestFazenda::farmNameIsCleaned_data()
{
    QTest::addColumn<bool>("alterar");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");   // empty: refused
    QTest::newRow("blanks at both ends") << false << "  BOA VISTA  " << "BOA VISTA";
    QTest::newRow("inner runs") << false << "SÃO   JOÃO  DO  SUL" << "SÃO JOÃO DO SUL";
    QTest::newRow("renamed with blanks") << true << " NOVA    ERA " << "NOVA ERA";
    QTest::newRow("duplicate once cleaned") << false << " JÁ   EXISTE " << "";
    QTest::newRow("empty") << false << "" << "";
    QTest::newRow("only blanks") << false << "     " << "";
    QTest::newRow("renamed to blanks") << true << "   " << "";
}

void TestFazenda::farmNameIsCleaned()
{
    QFETCH(bool, alterar);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    f->isql(QStringLiteral("insert into fazenda values (1, 'JÁ EXISTE'); set generator gen_fazenda to 1;"));
    const QString before = stored(QStringLiteral("select cast(list(id || nome) as varchar(200)) from fazenda;"));
    TFrmFazenda w;
    QVERIFY(showActive(&w));
    (alterar ? w.btnAlterar : w.btnIncluir)->click();
    replaceText(w.DBEdit2, typed);
    w.btnSalvar->click();
    const QString after = stored(QStringLiteral("select cast(list(id || nome) as varchar(200)) from (select * from fazenda order by id);"));
    if (!saved.isEmpty()) {
        QVERIFY2(f->dialogs.all.isEmpty(), qPrintable(f->dialogs.all.join('|')));
        // A rename gives "1NOVA ERA". A new farm is added after the old one with key 2, as the
        // generator stands at 1: "1JÁ EXISTE,2BOA VISTA".
        QCOMPARE(after, alterar ? QStringLiteral("1") + saved : before + QStringLiteral(",2") + saved);
        // The editor must show the cleaned name, not the blanks that were typed.
        QCOMPARE(w.DBEdit2->text(), saved);
        return;
    }
    QCOMPARE(after, before);   // nothing stored
    QCOMPARE(f->dialogs.notices.size(), 1);
    // The two refusals leave different states: a missing name keeps the operator editing with the
    // focus in the name, while a duplicate ends with its own notice.
    if (typed.trimmed().isEmpty()) {
        QCOMPARE(f->dialogs.notices[0], QStringLiteral("Informar o nome da fazenda antes de continuar."));
        // Still editing, the insert or change pending.
        QCOMPARE(DmDados->cdsFazenda->State(), alterar ? ds::DataSetState::Edit : ds::DataSetState::Insert);
        QVERIFY(w.GroupBox1->isEnabled() && w.btnSalvar->isEnabled());
        QCOMPARE(QApplication::focusWidget(), w.DBEdit2);
    } else {
        QCOMPARE(f->dialogs.notices[0],
                 QStringLiteral("Já existe uma fazenda chamada: \"JÁ EXISTE\". O processo será encerrado!"));
    }
}

// Three ways out of edit mode, each with a change kept, a change dropped and nothing typed, make
// nine rows. The tenth types A over A: the dataset is in edit mode, but its value is as before.
void TestFazenda::discardAsksFirst_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("typed");   // empty: Alterar with nothing typed
    QTest::addColumn<bool>("answer");
    for (const char* path : {"Cancelar", "Sair", "close"}) {
        QTest::addRow("%s, typed, Não", path) << path << "MUDOU" << false;
        QTest::addRow("%s, typed, Sim", path) << path << "MUDOU" << true;
        QTest::addRow("%s, nothing typed", path) << path << "" << true;
    }
    QTest::addRow("Cancelar, typed back as it was") << "Cancelar" << "A" << true;
}

void TestFazenda::discardAsksFirst()
{
    QFETCH(QString, path);
    QFETCH(QString, typed);
    QFETCH(bool, answer);
    f->isql(QStringLiteral("insert into fazenda values (1, 'A');"));
    TFrmFazenda w;
    QVERIFY(showActive(&w));
    w.btnAlterar->click();
    if (!typed.isEmpty())
        replaceText(w.DBEdit2, typed);
    // Queued for the rows without a question too; there it stays unused, and goes away with the
    // fixture.
    f->dialogs.answers.enqueue(answer);
    if (path == QLatin1String("Cancelar"))
        w.btnCancelar->click();
    else if (path == QLatin1String("Sair"))
        ui::guarded([&] { w.btnSairClick(w.btnSair); });   // Sair is disabled while editing
    else
        w.close();

    // The question depends on whether the name differs from the stored A, not on whether a key was
    // pressed.
    const bool asked = !typed.isEmpty() && typed != QLatin1String("A");
    QCOMPARE(f->dialogs.confirmations, asked ? QStringList{QStringLiteral("Descartar as alterações?")} : QStringList{});
    if (asked && !answer) {
        QCOMPARE(DmDados->cdsFazenda->State(), ds::DataSetState::Edit);
        QCOMPARE(w.DBEdit2->text(), typed);
        QVERIFY(w.isVisible() && w.GroupBox1->isEnabled() && w.btnSalvar->isEnabled());
    } else {
        QCOMPARE(DmDados->cdsFazenda->State(), ds::DataSetState::Browse);
        QCOMPARE(farmNames(), QStringList{QStringLiteral("A")});
        // Cancelar ends the change and leaves the window open; Sair and the title bar close it as
        // well, with the result mrCancel.
        QCOMPARE(w.isVisible(), path == QLatin1String("Cancelar"));
        if (path != QLatin1String("Cancelar"))
            QCOMPARE(w.result(), int(TBase::mrCancel));
    }
    QCOMPARE(stored(QStringLiteral("select nome from fazenda;")), QStringLiteral("A"));
}

// Checks the default button of the real message box, which the fixture's scripted dialogs would
// hide: a hasty Return on the delete question must keep the farm.
void TestFazenda::enterOnTheDeleteQuestionKeepsTheFarm()
{
    f->isql(QStringLiteral("insert into fazenda values (1, 'A');"));
    TFrmFazenda w;
    QVERIFY(showActive(&w));
    ui::Dialogs::install(nullptr);   // the application's own boxes
    QString asked;
    // Set up before the click, because the click does not return until the box has been closed.
    WhenModal<QMessageBox> enter([&](QMessageBox& box) {
        asked = box.text();
        QTest::keyClick(&box, Qt::Key_Return);
    });
    w.btnExcluir->click();
    // Put back before the comparisons: a failing one leaves the function at once, and the
    // fixture's dialogs would then stay uninstalled.
    ui::Dialogs::install(&f->dialogs);
    QCOMPARE(asked, QStringLiteral("Deseja realmente excluir a fazenda: \"A\""));
    QCOMPARE(farmNames(), QStringList{QStringLiteral("A")});
    QCOMPARE(stored(QStringLiteral("select count(*) from fazenda;")), QStringLiteral("1"));
}

void TestFazenda::openedFromTheMenu()
{
    QString caption;
    bool onBrowseTab = false;
    // openModal blocks until the window closes, so this is queued first and runs inside the
    // window's own event loop. It only collects values; they are compared once the window is gone.
    QTimer::singleShot(0, [&] {
        caption = FrmFazenda->windowTitle();
        onBrowseTab = FrmFazenda->PageControl1->currentIndex() == 0;
        FrmFazenda->btnSair->click();
    });
    QCOMPARE(ui::openModal(FrmFazenda), int(TBase::mrCancel));
    QCOMPARE(caption, QStringLiteral("Cadastro - Fazenda"));
    QVERIFY(onBrowseTab);
    QCOMPARE(FrmFazenda, nullptr);
}

// Each row: which animal dataset receives the farm, and how the operator leaves the picker.
void TestFazenda::picker_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("farm");      // expected FAZENDA afterwards (-1: untouched)
    QTest::addColumn<QString>("name");  // expected NOME afterwards

    // The same five ways are run for the batch buffer and for the animal dataset. Leaving without
    // a choice keeps the key null (-1) and the old name, while Selecionar on an empty list writes
    // key 0 and an empty name.
    for (bool batch : {false, true}) {
        const char* target = batch ? "buffer" : "animal";
        QTest::addRow("%s: Selecionar", target) << batch << "Selecionar" << 2 << "SEGUNDA";
        QTest::addRow("%s: double-click", target) << batch << "double-click" << 2 << "SEGUNDA";
        QTest::addRow("%s: Sair", target) << batch << "Sair" << -1 << "ANTES";
        QTest::addRow("%s: title bar", target) << batch << "close" << -1 << "ANTES";
        QTest::addRow("%s: empty list", target) << batch << "empty" << 0 << "";
    }
}

void TestFazenda::picker()
{
    QFETCH(bool, batch);
    QFETCH(QString, way);
    QFETCH(int, farm);
    QFETCH(QString, name);

    if (way != QLatin1String("empty"))
        f->isql(QStringLiteral("insert into fazenda values (1, 'PRIMEIRA'); insert into fazenda values (2, 'SEGUNDA');"));
    ds::ClientDataSet* target = batch ? DmDados->cdsAnimalTemp : DmDados->cdsAnimal;
    ds::Field* key = batch ? DmDados->cdsAnimalTempFAZENDA : DmDados->cdsAnimalFAZENDA;
    ds::Field* nome = batch ? DmDados->cdsAnimalTempNOME : DmDados->cdsAnimalNOME;
    // The picker writes into the current row, so the dataset must be in insert or edit mode first;
    // pickerIntoARowNotBeingEdited shows what happens otherwise.
    target->Append();
    // A marker: if it is still there afterwards, the picker did not touch the row.
    nome->setAsString(QStringLiteral("ANTES"));

    bool pickerMode = false;
    QTimer::singleShot(0, [&] {
        TFrmFazenda* w = FrmFazenda;
        // A failing check here leaves only the lambda. pickerMode then stays false, and the test
        // fails after the picker call as well.
        QVERIFY(w);
        // In picker mode the farms can be chosen but not changed: Selecionar and Sair work,
        // Incluir and Próximo do not, and the list is in front.
        pickerMode = w->btnSelecionar->isEnabled() && w->btnSair->isEnabled() && !w->btnIncluir->isEnabled()
            && !w->btnProximo->isEnabled() && w->PageControl1->currentIndex() == 0
            && DmDados->cdsFazenda->RecordCount() == (way == QLatin1String("empty") ? 0 : 2);
        const QRect row = w->cxGrid1->visualRect(w->cxGrid1->model()->index(1, 1));
        if (way == QLatin1String("Selecionar") || way == QLatin1String("empty")) {
            w->btnProximo->setEnabled(true);   // the operator moves with the grid; here, directly
            // Moves to farm 2, so the expected key cannot come from the first row, where the
            // window opens. In the empty list there is no row to move to.
            DmDados->cdsFazenda->Last();
            w->btnSelecionar->click();
        } else if (way == QLatin1String("double-click")) {
            // A real double-click is preceded by a single click, which makes the row the current
            // one.
            QTest::mouseClick(w->cxGrid1->viewport(), Qt::LeftButton, {}, row.center());
            QTest::mouseDClick(w->cxGrid1->viewport(), Qt::LeftButton, {}, row.center());
        } else if (way == QLatin1String("Sair")) {
            // Moved to farm 2 here too, to show that moving through the list writes nothing
            // without a choice.
            DmDados->cdsFazenda->Last();
            w->btnSair->click();
        } else {
            DmDados->cdsFazenda->Last();
            w->close();
        }
    });
    // Returns when the picker has closed; until then the lambda queued above acts as the operator.
    ui::guarded([&] { SelecionarFazenda(*key, *nome); });

    QVERIFY(pickerMode);
    QCOMPARE(FrmFazenda, nullptr);
    // The picker fills the two fields but does not post the row; it is still the caller's to save
    // or cancel.
    QCOMPARE(target->State(), ds::DataSetState::Insert);
    QCOMPARE(key->isNull() ? -1 : key->asInteger(), farm);
    QCOMPARE(nome->asString(), name);
    QCOMPARE(f->dialogs.notices, way == QLatin1String("empty")
                                     ? QStringList{QStringLiteral("Fazenda inexistente verifique novamente!")}
                                     : QStringList{});
    QVERIFY(f->dialogs.errors.isEmpty());
    target->Cancel();
}

// No row has been appended, so the dataset is not in edit mode and refuses the write. guarded()
// turns that error into a dialog, and the picker must still be gone afterwards.
void TestFazenda::pickerIntoARowNotBeingEdited()
{
    f->isql(QStringLiteral("insert into fazenda values (1, 'PRIMEIRA');"));
    QTimer::singleShot(0, [] { FrmFazenda->btnSelecionar->click(); });
    ui::guarded([] { SelecionarFazenda(*DmDados->cdsAnimalFAZENDA, *DmDados->cdsAnimalNOME); });
    QCOMPARE(f->dialogs.errors.size(), 1);   // the dataset's own error, in the default dialog
    QCOMPARE(FrmFazenda, nullptr);
    QCOMPARE(DmDados->cdsAnimal->RecordCount(), 0);
}

// Supplies main() with the QApplication the windows need. As the class with Q_OBJECT stands in a
// .cpp file, its moc output is included below; the program would not link without it.
QTEST_MAIN(TestFazenda)
#include "tst_fazenda.moc"
