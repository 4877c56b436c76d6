// The batch grid as a spreadsheet user works it: farms pasted by name, the farm copied down
// with Ctrl+D, the duplicate question's three answers (checked in the database with isql),
// Escape that never drops a filled row, the find bar among the rows typed, Shift+F10 and
// Ctrl+Up/Down.
#include <QtTest>
#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QToolTip>

#include "AnimalNotices.h"
#include "DmFixture.h"
#include "Typing.h"
#include "data/CatalogueFacts.h"
#include "data/UDados.h"
#include "ui/FindBar.h"
#include "ui/GridTools.h"
#include "views/ViewAnimal.h"

namespace {

void key(int k, Qt::KeyboardModifiers m = {})
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), m);
}

void type(const QString& text)
{
    for (QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

// A picture of the window, kept only when QUORVEL_TEST_SHOTS names a folder.
void shot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("QUORVEL_TEST_SHOTS");
    if (!dir.isEmpty())
        w->window()->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace

class TestBatchEntry : public QObject {
    Q_OBJECT

    std::unique_ptr<DmFixture> f;
    std::unique_ptr<TFrmAnimal> w;

    ScriptedDialogs& dialogs() { return f->dialogs; }
    // The buffer's rows as tag:farm:name.
    QStringList buffer()
    {
        QStringList rows;
        ds::ClientDataSet* b = DmDados->cdsAnimalTemp;
        for (int r = 0; r < b->visibleRowCount(); ++r)
            rows << QStringList{b->textAt(r, 1), b->textAt(r, 2), b->textAt(r, 3)}.join(QLatin1Char(':'));
        return rows;
    }
    QString stored()
    {
        const QString list = f->scalar(QStringLiteral("select cast(list(tag || ':' || fazenda, ' ') as varchar(2000)) "
                                                      "from (select * from animal order by tag);"));
        return list == QLatin1String("<null>") ? QString() : list;
    }
    void incluir()
    {
        w->btnIncluir->click();
        dialogs().clear();
        QCOMPARE(QApplication::focusWidget(), w->cxGrid2);
    }
    QString modeOf() const { return w->btnSalvar->isEnabled() ? QStringLiteral("edit") : QStringLiteral("browse"); }

private slots:
    void init()
    {
        f = std::make_unique<DmFixture>();
        QVERIFY(f->isValid());
        // Two farms whose names fold alike, one with a double blank, and a stored animal.
        f->isql(QStringLiteral("insert into fazenda values (1, 'BOA VISTA');"
                               "insert into fazenda values (2, 'SÃO JOÃO');"
                               "insert into fazenda values (3, 'SAO JOAO');"
                               "insert into fazenda values (4, 'LAGOA  SECA');"
                               "insert into animal values (1, '500', 1);"
                               "set generator gen_animal to 10;"));
        w = std::make_unique<TFrmAnimal>();
        QVERIFY(showActive(w.get()));
    }
    void cleanup()
    {
        w.reset();
        f.reset();
    }

    void pasteFarmNames_data();
    void pasteFarmNames();
    void pastesSeeOtherOperatorsFarms_data();
    void pastesSeeOtherOperatorsFarms();
    void fillDown_data();
    void fillDown();
    void duplicateAnswers_data();
    void duplicateAnswers();
    void escapeKeepsFilledRows_data();
    void escapeKeepsFilledRows();
    void longTextInACellIsToldOf();
    void findAmongTypedRows();
    void keyboardMenuAndRowMoves();
};

// One pasted block a row: the rows made and the notice of the lines refused.
void TestBatchEntry::pasteFarmNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("refused");   // the notice's line, empty for none

    QTest::newRow("name, other case") << "5;boa vista" << QStringList{"5:1:BOA VISTA"} << "";
    QTest::newRow("accents and blanks") << "6\t  Bóa   Vísta " << QStringList{"6:1:BOA VISTA"} << "";
    QTest::newRow("stored with a double blank") << "7,Lagoa Seca" << QStringList{"7:4:LAGOA  SECA"} << "";
    QTest::newRow("a key still a key") << "8;2" << QStringList{"8:2:SÃO JOÃO"} << "";
    QTest::newRow("two farms fold alike") << "9;Sao Joao" << QStringList{}
                                          << "linha 1: mais de uma fazenda com este nome: \"Sao Joao\"";
    QTest::newRow("unknown name") << "10;Fazenda Nenhuma" << QStringList{}
                                  << "linha 1: fazenda não encontrada: \"Fazenda Nenhuma\"";
    QTest::newRow("header TAG, Fazenda") << "TAG;Fazenda\n11;boa vista\n12;4" << QStringList{"11:1:BOA VISTA", "12:4:LAGOA  SECA"}
                                         << "";
    QTest::newRow("header Fazenda, TAG") << "Fazenda\tTAG\nlagoa seca\t13\n1\t14"
                                         << QStringList{"13:4:LAGOA  SECA", "14:1:BOA VISTA"} << "";
    QTest::newRow("header Nome, TAG") << "nome;tag\nBOA VISTA;15" << QStringList{"15:1:BOA VISTA"} << "";
    // As the grid's own export writes it: the key wins, the name serves where it is empty.
    QTest::newRow("header TAG, FAZENDA, NOME") << "TAG;FAZENDA;NOME\n16;4;BOA VISTA\n17;;são joão x"
                                               << QStringList{"16:4:LAGOA  SECA"}
                                               << "linha 3: fazenda não encontrada: \"são joão x\"";
    QTest::newRow("61 characters") << "18;" + QString(61, QLatin1Char('A')) << QStringList{}
                                   << "linha 1: o nome da fazenda \"AAAAAAAAAAAAAAAAAAAA…\" tem mais de 60 caracteres";
}

void TestBatchEntry::pasteFarmNames()
{
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QFETCH(QString, refused);

    incluir();
    QGuiApplication::clipboard()->setText(text + QStringLiteral("\n"));
    key(Qt::Key_V, Qt::ControlModifier);
    if (QTest::currentDataTag() == QLatin1String("header Fazenda, TAG"))
        shot(w.get(), QStringLiteral("entry-paste-names"));
    if (rows.isEmpty())
        rows << "::";   // the row Incluir made stays to type in
    QCOMPARE(buffer(), rows);
    if (refused.isEmpty()) {
        QVERIFY(dialogs().notices.isEmpty());
    } else {
        QCOMPARE(dialogs().notices.size(), 1);
        QVERIFY2(dialogs().notices[0].endsWith(QLatin1Char('\n') + refused), qPrintable(dialogs().notices[0]));
    }
}

void TestBatchEntry::pastesSeeOtherOperatorsFarms_data()
{
    QTest::addColumn<bool>("nameIndex");
    QTest::newRow("names looked up by the index") << true;
    QTest::newRow("a database without the index") << false;
}

// Farms renamed, added or deleted by another operator between two pastes are seen by the
// second one, whether the names are looked up or every farm is read.
void TestBatchEntry::pastesSeeOtherOperatorsFarms()
{
    QFETCH(bool, nameIndex);
    if (!nameIndex)
        f->isql(QStringLiteral("drop index ix_fazenda_nome_busca;"));
    QCOMPARE(DmDados->catalogue().farmNameIndexed(), nameIndex);
    incluir();
    w->ColarLinhas(QStringLiteral("5;boa vista\n6;lagoa seca\n"));
    QCOMPARE(buffer(), (QStringList{"5:1:BOA VISTA", "6:4:LAGOA  SECA"}));
    f->isql(QStringLiteral("update fazenda set nome = 'VISTA ALEGRE' where id = 1;"
                           "insert into fazenda values (5, 'NOVA ERA');"
                           "insert into fazenda values (6, 'Lagoa Seca');"));
    w->ColarLinhas(QStringLiteral("7;boa vista\n8;nova era\n9;vista alegre\n10;lagoa seca\n"));
    QCOMPARE(buffer(), (QStringList{"5:1:BOA VISTA", "6:4:LAGOA  SECA", "8:5:NOVA ERA", "9:1:VISTA ALEGRE"}));
    QCOMPARE(dialogs().notices.size(), 1);
    QVERIFY(dialogs().notices[0].endsWith(QStringLiteral("linha 1: fazenda não encontrada: \"boa vista\"\n"
                                                         "linha 4: mais de uma fazenda com este nome: \"lagoa seca\"")));
}

// Ctrl+D or the menu entry: the farm of the row above into the current row, or into each
// selected row; rows outside the selection keep theirs.
void TestBatchEntry::fillDown_data()
{
    QTest::addColumn<bool>("menu");
    QTest::addColumn<int>("selectFrom");   // -1: no selection, only the current row
    QTest::addColumn<int>("selectTo");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("current row, Ctrl+D") << false << -1 << -1
                                         << QStringList{"1:4:LAGOA  SECA", "2:1:BOA VISTA", "3:2:SÃO JOÃO", "4:4:LAGOA  SECA"};
    QTest::newRow("rows 2 to 4, menu") << true << 1 << 3
                                       << QStringList{"1:4:LAGOA  SECA", "2:4:LAGOA  SECA", "3:4:LAGOA  SECA", "4:4:LAGOA  SECA"};
    QTest::newRow("from the top selected row") << false << 0 << 2
                                               << QStringList{"1:4:LAGOA  SECA", "2:4:LAGOA  SECA", "3:4:LAGOA  SECA", "4:"};
}

void TestBatchEntry::fillDown()
{
    QFETCH(bool, menu);
    QFETCH(int, selectFrom);
    QFETCH(int, selectTo);
    QFETCH(QStringList, rows);

    incluir();
    w->ColarLinhas(QStringLiteral("1;4\n2;1\n3;2\n4\n"));
    w->cxGrid2->setFocus();
    QAbstractItemModel* m = w->cxGrid2->model();
    w->cxGrid2->setCurrentIndex(m->index(3, 1));   // the farm cell of the row without one
    if (selectFrom >= 0)
        w->cxGrid2->selectionModel()->select(QItemSelection(m->index(selectFrom, 0), m->index(selectTo, 1)),
                                             QItemSelectionModel::ClearAndSelect);
    if (menu) {
        QAction* entry = w->actCopiarFazenda;
        QVERIFY(w->cxGrid2->actions().contains(entry));
        QCOMPARE(entry->text(), QStringLiteral("Copiar a fazenda de cima"));
        entry->trigger();
    } else {
        key(Qt::Key_D, Qt::ControlModifier);
    }
    if (rows.last() == QLatin1String("4:"))
        rows.last() = QStringLiteral("4::");
    QCOMPARE(buffer(), rows);
    shot(w.get(), QStringLiteral("entry-filldown-") + QTest::currentDataTag());
    QCOMPARE(DmDados->cdsAnimalTemp->RecNo(), 3);   // the operator stays where he was
    QVERIFY(dialogs().all.isEmpty());

    // The first row has nothing above it: told, nothing written.
    w->cxGrid2->setCurrentIndex(m->index(0, 1));
    w->cxGrid2->selectionModel()->clearSelection();
    key(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(dialogs().notices, QStringList{QStringLiteral("Não há linha acima de onde copiar a fazenda.")});
    QCOMPARE(buffer(), rows);
}

// The question over repeated tags: Sim stores every row, Não stores none and marks the
// repeated rows, "Salvar só as novas" stores the new ones and leaves the others, marked.
void TestBatchEntry::duplicateAnswers_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("inDatabase");
    QTest::addColumn<QStringList>("left");     // buffer rows as tag:tip
    QTest::addColumn<QString>("mode");

    const QString before = QStringLiteral("500:1");
    QTest::newRow("Sim") << 0 << "1:1 2:2 2:2 500:1 500:1" << QStringList{} << "browse";
    QTest::newRow("Não") << 1 << before
                         << QStringList{"1:", "2:repetida na grade", "500:já cadastrada", "2:repetida na grade"} << "edit";
    QTest::newRow("Salvar só as novas") << 2 << "1:1 500:1" << QStringList{"2:repetida na grade", "500:já cadastrada", "2:repetida na grade"}
                                        << "edit";
}

void TestBatchEntry::duplicateAnswers()
{
    QFETCH(int, answer);
    QFETCH(QString, inDatabase);
    QFETCH(QStringList, left);
    QFETCH(QString, mode);

    incluir();
    w->ColarLinhas(QStringLiteral("1;1\n2;2\n500;1\n2;2\n"));
    dialogs().choices.enqueue(answer);
    w->btnSalvar->click();
    QCOMPARE(dialogs().offered, (QList<QStringList>{{"Sim", "Não", "Salvar só as novas"}}));
    QVERIFY(dialogs().confirmations.value(0).endsWith(QStringLiteral("Deseja salvar mesmo assim?")));
    QCOMPARE(stored(), inDatabase);
    QCOMPARE(modeOf(), mode);

    QStringList seen;
    ds::ClientDataSet* b = DmDados->cdsAnimalTemp;
    for (int r = 0; r < b->RecordCount(); ++r) {
        const QModelIndex cell = w->cxGrid2->model()->index(r, 0);
        seen << b->textAt(r, 1) + QLatin1Char(':') + cell.data(Qt::ToolTipRole).toString();
        // A marked row is painted in the mark colour; the others as usual.
        QCOMPARE(cell.data(Qt::BackgroundRole).isValid(), !cell.data(Qt::ToolTipRole).toString().isEmpty());
    }
    QCOMPARE(seen, left);
    shot(w.get(), QStringLiteral("entry-duplicates-") + QString::number(answer));
    if (answer == 2)
        QCOMPARE(dialogs().notices.last(), QStringLiteral("1 registro novo foi gravado. 3 registros com TAG repetida "
                                                          "ficaram na grade, marcados."));
    if (answer == 1) {
        QCOMPARE(b->RecNo(), 2);   // on the first row that repeats
        // The mark follows the row's tag: mended, it goes.
        b->setRecNo(2);
        b->Edit();
        DmDados->cdsAnimalTempTAG->setAsString(QStringLiteral("501"));
        b->Post();
        QVERIFY(w->cxGrid2->model()->index(2, 0).data(Qt::ToolTipRole).toString().isEmpty());
    }
}

// Escape undoes the cell being typed; an empty new row goes; a row with a tag or a farm is
// left to Cancelar, which asks.
void TestBatchEntry::escapeKeepsFilledRows_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("yes");        // the answer to Cancelar's question, if asked
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("mode");

    QTest::newRow("cell being typed") << "typing" << true << false << QStringList{"77::"} << "edit";
    QTest::newRow("tag and farm, Não") << "filled" << false << true << QStringList{"77:1:BOA VISTA"} << "edit";
    QTest::newRow("tag and farm, Sim") << "filled" << true << true << QStringList{} << "browse";
    QTest::newRow("tag only, Não") << "tag" << false << true << QStringList{"77::"} << "edit";
    QTest::newRow("empty row below a filled one") << "empty" << true << false << QStringList{"77:1:BOA VISTA"} << "edit";
}

void TestBatchEntry::escapeKeepsFilledRows()
{
    QFETCH(QString, state);
    QFETCH(bool, yes);
    QFETCH(bool, asked);
    QFETCH(QStringList, rows);
    QFETCH(QString, mode);

    incluir();
    type(QStringLiteral("77"));
    if (state == QLatin1String("typing")) {
        key(Qt::Key_Return);   // to the farm cell
        type(QStringLiteral("4"));
        QVERIFY(QApplication::focusWidget() != w->cxGrid2);   // the farm cell's editor is open
    } else {
        key(Qt::Key_Return);
        if (state != QLatin1String("tag")) {
            type(QStringLiteral("1"));
            key(Qt::Key_Return);   // past the last cell: a new row
            QCOMPARE(DmDados->cdsAnimalTemp->visibleRowCount(), 2);
            if (state == QLatin1String("filled"))
                key(Qt::Key_Up);   // back on the filled row; the untouched one gives way
        }
        QCOMPARE(QApplication::focusWidget(), w->cxGrid2);
    }
    dialogs().answers.enqueue(yes);
    key(Qt::Key_Escape);
    QCOMPARE(dialogs().confirmations.size(), asked ? 1 : 0);
    QCOMPARE(buffer(), rows);
    QCOMPARE(modeOf(), mode);
    if (state == QLatin1String("filled") && !yes)
        shot(w.get(), QStringLiteral("entry-escape-kept"));
}

// What does not fit a cell is not taken, and the tip says so.
void TestBatchEntry::longTextInACellIsToldOf()
{
    incluir();
    type(QStringLiteral("1"));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QGuiApplication::clipboard()->setText(QStringLiteral("234567890123456789"));
    key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->text(), QStringLiteral("1"));
    shot(w.get(), QStringLiteral("entry-tag-refused"));
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Somente números inteiros de até 15 dígitos: o que foi digitado "
                                                  "ou colado não foi aceito."));
    QToolTip::hideText();
    QGuiApplication::clipboard()->setText(QStringLiteral("23456789012345"));
    key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->text(), QStringLiteral("123456789012345"));
}

// Ctrl+F in the batch grid: the rows stay as typed, the find goes to the row with the text;
// F3 to the next one.
void TestBatchEntry::findAmongTypedRows()
{
    incluir();
    w->ColarLinhas(QStringLiteral("11;1\n22;lagoa seca\n33;1\n22;2\n"));
    w->cxGrid2->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    ui::FindBar* bar = ui::GridTools::of(w->cxGrid2)->findBar();
    QVERIFY(bar && bar->isVisible());
    QCOMPARE(QApplication::focusWidget(), bar->edit());
    type(QStringLiteral("22"));
    QCOMPARE(w->cxGrid2->model()->rowCount(), 4);
    QCOMPARE(DmDados->cdsAnimalTemp->RecNo(), 1);
    shot(w.get(), QStringLiteral("entry-find-in-batch"));
    w->cxGrid2->setFocus();
    key(Qt::Key_F3);
    QCOMPARE(DmDados->cdsAnimalTemp->RecNo(), 3);
    key(Qt::Key_F3);
    QCOMPARE(DmDados->cdsAnimalTemp->RecNo(), 1);   // round again
    // A farm's name is found without its accents and case.
    bar->edit()->setText(QStringLiteral("sao joao"));
    QCOMPARE(DmDados->cdsAnimalTemp->RecNo(), 3);
}

// Shift+F10 opens the grid's menu; Ctrl+Up/Down move the current row with it alone selected,
// so Ctrl+C copies the row the operator sees.
void TestBatchEntry::keyboardMenuAndRowMoves()
{
    incluir();
    w->ColarLinhas(QStringLiteral("11;1\n22;4\n33;1\n"));
    w->cxGrid2->setFocus();
    QStringList entries;
    QTimer::singleShot(50, this, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    entries << a->text();
            menu->close();
        }
    });
    key(Qt::Key_F10, Qt::ShiftModifier);
    QVERIFY(entries.contains(QStringLiteral("Copiar a fazenda de cima")));
    QVERIFY(entries.contains(QStringLiteral("Localizar…")));

    w->cxGrid2->setCurrentIndex(w->cxGrid2->model()->index(0, 0));
    key(Qt::Key_Down, Qt::ControlModifier);
    key(Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(DmDados->cdsAnimalTemp->RecNo(), 2);
    QCOMPARE(ui::GridTools::of(w->cxGrid2)->selectedViewRows(), std::vector<int>{2});
    key(Qt::Key_C, Qt::ControlModifier);
    const QString copied = QGuiApplication::clipboard()->text();
    QVERIFY2(copied.contains(QStringLiteral("33\t1\tBOA VISTA")) && !copied.contains(QStringLiteral("22\t")), qPrintable(copied));
    key(Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(ui::GridTools::of(w->cxGrid2)->selectedViewRows(), std::vector<int>{1});

    // In the list, Ctrl+Up and Ctrl+Down are Anterior and Próximo: one row selected all the same.
    w->btnCancelar->click();
    w->btnIncluir->setFocus();
    w->PageControl1->setCurrentIndex(0);
    f->isql(QStringLiteral("insert into animal values (2, '501', 1); insert into animal values (3, '502', 1);"));
    DmDados->cdsAnimal->Close();
    DmDados->cdsAnimal->Open();
    w->cxGrid1->setFocus();
    key(Qt::Key_Down, Qt::ControlModifier);
    key(Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(DmDados->cdsAnimal->RecNo(), 2);
    QCOMPARE(ui::GridTools::of(w->cxGrid1)->selectedViewRows(), std::vector<int>{2});
}

QTEST_MAIN(TestBatchEntry)
#include "tst_batch_entry.moc"
