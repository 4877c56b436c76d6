// The batch grid as an operator trusts it: a block of lines pasted in (good, bad, header,
// CRLF), one row removed with Ctrl+Delete, and tags that would be stored twice caught before
// anything is written, in the batch and in the single save, also against another operator's
// animals on the loopback server.
#include <QtTest>
#include <QAction>
#include <QClipboard>
#include <QShortcut>
#include <QToolButton>

#include "AnimalNotices.h"
#include "dataset/Abort.h"
#include "DmFixture.h"
#include "Typing.h"
#include "ui/DBNumberEdit.h"
#include "views/PastedAnimals.h"
#include "views/ViewAnimal.h"

namespace {

using namespace notices;

void key(int k, Qt::KeyboardModifiers m = {})
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), m);
}

void type(const QString& text)
{
    for (QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

void pasteKeys(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    key(Qt::Key_V, Qt::ControlModifier);
}

// The texts of the notice about refused lines, built from the same pieces the operator reads.
QString refusedLines(const QString& added, const QStringList& lines)
{
    return added + QLatin1Char('\n') + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

} // namespace

class TestAnimalBatch : public QObject {
    Q_OBJECT

    std::unique_ptr<DmFixture> f;
    std::unique_ptr<TFrmAnimal> w;

    ScriptedDialogs& dialogs() { return f->dialogs; }
    QString animals()
    {
        const QString list = f->scalar(QStringLiteral("select cast(list(tag || ':' || fazenda, ' ') as varchar(2000)) "
                                                      "from (select * from animal order by id);"));
        return list == QLatin1String("<null>") ? QString() : list;
    }
    // The buffer's rows as tag:farm:name.
    QStringList buffer()
    {
        QStringList rows;
        ds::ClientDataSet* b = DmDados->cdsAnimalTemp;
        for (int r = 0; r < b->visibleRowCount(); ++r)
            rows << QStringList{b->textAt(r, 1), b->textAt(r, 2), b->textAt(r, 3)}.join(QLatin1Char(':'));
        return rows;
    }
    void open(TestDb::Where where = TestDb::Where::Embedded)
    {
        f = std::make_unique<DmFixture>(where);
        QVERIFY(f->isValid());
        f->isql(QStringLiteral("insert into fazenda values (1, 'BOA VISTA'); insert into fazenda values (2, 'SÃO JOÃO');"
                               "set generator gen_animal to 10;"));
        w = std::make_unique<TFrmAnimal>();
        QVERIFY(showActive(w.get()));
    }
    void incluir()
    {
        w->btnIncluir->click();
        dialogs().clear();
        QCOMPARE(QApplication::focusWidget(), w->cxGrid2);
    }
    // Incluir, then the rows typed in the batch grid with Enter between the cells.
    void typeBatch(const QList<QPair<QString, QString>>& rows)
    {
        incluir();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            type(rows[i].first);
            key(Qt::Key_Return);
            type(rows[i].second);
            if (i + 1 < rows.size())
                key(Qt::Key_Return);
        }
    }

private slots:
    void cleanup()
    {
        w.reset();
        f.reset();
    }

    void parse_data();
    void parse();
    void pasteABlock_data();
    void pasteABlock();
    void pasteListsTwentyRefusedLines();
    void pasteLooksEachFarmUpOnce();
    void pasteIntoAnOpenCell();
    void removeOneRow();
    void duplicatesInTheBatch_data();
    void duplicatesInTheBatch();
    void manyDuplicatesListed();
    void storedTagsFoundAcrossChunks();
    void alterarToAnotherAnimalsTag();
    void duplicatesOfAnotherOperator();
};

// Line by line: the rows read (line:tag:farm, farm empty for none) and the refused lines.
void TestAnimalBatch::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("refused");   // line:reason

    QTest::newRow("one field a line") << "000123\n456" << QStringList{"1:000123:", "2:456:"} << QStringList{};
    QTest::newRow("tab, semicolon, comma") << "1\t2\n3;4\n5,6" << QStringList{"1:1:2", "2:3:4", "3:5:6"} << QStringList{};
    QTest::newRow("CRLF, blanks, empty lines") << "  007 \t 1 \r\n\r\n\n 8;2\r\n" << QStringList{"1:007:1", "4:8:2"}
                                               << QStringList{};
    QTest::newRow("header skipped") << "TAG;Fazenda\r\n5;1" << QStringList{"2:5:1"} << QStringList{};
    QTest::newRow("header after empty lines") << "\n\nBrinco\n5" << QStringList{"4:5:"} << QStringList{};
    QTest::newRow("only the first line is a header") << "5\nTAG" << QStringList{"1:5:"}
                                                     << QStringList{"2:a TAG \"TAG\" tem caracteres que não são dígitos"};
    QTest::newRow("trailing separators") << "5;1;\n6\t\t" << QStringList{"1:5:1", "2:6:"} << QStringList{};
    QTest::newRow("refusals") << "1a;1\n1234567890123456\n;2\n-5\n5;1;2\n5;2147483648"
                              << QStringList{}
                              << QStringList{"1:a TAG \"1a\" tem caracteres que não são dígitos",
                                             "2:a TAG \"1234567890123456\" tem mais de 15 dígitos",
                                             "3:sem TAG",
                                             "4:a TAG \"-5\" tem caracteres que não são dígitos",
                                             "5:mais de dois campos (TAG e fazenda)",
                                             "6:a fazenda \"2147483648\" não é um código de fazenda"};
    // What is not a key is a farm's name, looked up when the rows are made.
    QTest::newRow("farm names") << "5;x\n6;-1\n7;1.0\n8; São  João " << QStringList{"1:5:'x'", "2:6:'-1'", "3:7:'1.0'", "4:8:'São  João'"}
                                << QStringList{};
    QTest::newRow("a long name is cut short") << "5;" + QString(61, QLatin1Char('x')) << QStringList{}
                                              << QStringList{"1:o nome da fazenda \"" + QString(20, QLatin1Char('x'))
                                                             + "…\" tem mais de 60 caracteres"};
    QTest::newRow("header names the order") << "Fazenda;TAG\n1;5\nBOA VISTA;6" << QStringList{"2:5:1", "3:6:'BOA VISTA'"}
                                            << QStringList{};
    QTest::newRow("header with a name column") << "tag\tFAZENDA\tNome\n5\t\tSão João\n6\t2\tX\n7\t1\t2\t3"
                                               << QStringList{"2:5:'São João'", "3:6:2"}
                                               << QStringList{"4:mais campos do que as colunas do cabeçalho"};
    // A line with a digit is data: a farm put first without a header is shown, not skipped.
    QTest::newRow("no header, farm first") << "FAZENDA 1;5" << QStringList{}
                                           << QStringList{"1:a TAG \"FAZENDA 1\" tem caracteres que não são dígitos"};
}

void TestAnimalBatch::parse()
{
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, refused);

    const pasted::Block block = pasted::parse(text, 15);
    QStringList gotRows, gotRefused;
    for (const pasted::Animal& a : block.animals)
        gotRows << QStringLiteral("%1:%2:%3")
                       .arg(a.line)
                       .arg(a.tag, !a.hasFarm                ? QString()
                                   : a.farmName.isEmpty() ? QString::number(a.farm)
                                                          : QLatin1Char('\'') + a.farmName + QLatin1Char('\''));
    for (const pasted::RefusedLine& r : block.refused)
        gotRefused << QStringLiteral("%1:%2").arg(r.line).arg(r.reason);
    QCOMPARE(gotRows, rows);
    QCOMPARE(gotRefused, refused);
}

// A block pasted with Ctrl+V or the grid's "Colar": the good lines become rows with their
// farm's name, the others are listed in one notice; then Salvar stores what the buffer holds.
void TestAnimalBatch::pasteABlock_data()
{
    QTest::addColumn<bool>("menu");
    QTest::newRow("Ctrl+V") << false;
    QTest::newRow("Colar") << true;
}

void TestAnimalBatch::pasteABlock()
{
    QFETCH(bool, menu);
    open();
    incluir();
    const QString text = QStringLiteral("TAG\tFazenda\r\n"
                                        "000123\t2\r\n"
                                        "12a\t1\r\n"
                                        "\r\n"
                                        " 076000000000123 ; 1 \r\n"
                                        "555,9\r\n"
                                        "777\r\n"
                                        "1234567890123456;1\r\n");
    if (menu) {
        QGuiApplication::clipboard()->setText(text);
        QList<QAction*> entries = w->cxGrid2->actions();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0]->text(), QStringLiteral("Colar"));
        QCOMPARE(entries[1]->text(), QStringLiteral("Excluir linha"));
        QCOMPARE(entries[2]->text(), QStringLiteral("Copiar a fazenda de cima"));
        entries[0]->trigger();
    } else {
        pasteKeys(text);
    }

    // The untouched row Incluir made gave way; the rows keep the lines' order.
    QCOMPARE(buffer(), (QStringList{"000123:2:SÃO JOÃO", "076000000000123:1:BOA VISTA", "777::"}));
    QCOMPARE(dialogs().notices,
             QStringList{refusedLines(QStringLiteral("3 linhas foram incluídas na grade. 3 linhas não foram incluídas:"),
                                      {QStringLiteral("linha 3: a TAG \"12a\" tem caracteres que não são dígitos"),
                                       QStringLiteral("linha 6: a fazenda 9 não existe"),
                                       QStringLiteral("linha 8: a TAG \"1234567890123456\" tem mais de 15 dígitos")})});
    QCOMPARE(DmDados->cdsAnimalTemp->RecNo(), 0);   // on the first row pasted
    QCOMPARE(QApplication::focusWidget(), w->cxGrid2);
    QCOMPARE(w->cxGrid2->model()->index(1, 2).data().toString(), QStringLiteral("BOA VISTA"));

    // The tag-only row lacks its farm: Salvar says so and stops there.
    dialogs().clear();
    w->btnSalvar->click();
    QCOMPARE(dialogs().notices, QStringList{kIncomplete});
    QCOMPARE(DmDados->cdsAnimalTemp->RecNo(), 2);
    w->cxGrid2->setFocus();
    w->cxGrid2->setCurrentIndex(w->cxGrid2->model()->index(2, 1));
    type(QStringLiteral("1"));
    key(Qt::Key_Return);
    dialogs().clear();
    w->btnSalvar->click();
    QCOMPARE(dialogs().notices, QStringList{kSaved});
    QCOMPARE(animals(), QStringLiteral("000123:2 076000000000123:1 777:1"));
}

void TestAnimalBatch::pasteListsTwentyRefusedLines()
{
    open();
    incluir();
    QString text = QStringLiteral("1;1\n");
    for (int i = 0; i < 25; ++i)
        text += QStringLiteral("x%1\n").arg(i);
    pasteKeys(text);
    QCOMPARE(buffer(), QStringList{"1:1:BOA VISTA"});
    QCOMPARE(dialogs().notices.size(), 1);
    const QStringList lines = dialogs().notices[0].split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("1 linha foi incluída na grade. 25 linhas não foram incluídas:"));
    QCOMPARE(lines[2], QStringLiteral("linha 2: a TAG \"x0\" tem caracteres que não são dígitos"));
    QCOMPARE(lines[21], QStringLiteral("linha 21: a TAG \"x19\" tem caracteres que não são dígitos"));
    QCOMPARE(lines.last(), QStringLiteral("e mais 5"));
    QCOMPARE(lines.size(), 23);
}

// 200 lines over two farms and an unknown one: three farm queries, the names all written.
void TestAnimalBatch::pasteLooksEachFarmUpOnce()
{
    open();
    incluir();
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("%1;%2\n").arg(1000 + i).arg(i % 10 == 9 ? 7 : 1 + i % 2);
    const quint64 before = DmDados->SQLQuery->executions();
    w->ColarLinhas(text);
    QCOMPARE(DmDados->SQLQuery->executions() - before, quint64(3));
    QCOMPARE(DmDados->cdsAnimalTemp->RecordCount(), 180);
    QCOMPARE(buffer()[0], QStringLiteral("1000:1:BOA VISTA"));
    QCOMPARE(buffer()[1], QStringLiteral("1001:2:SÃO JOÃO"));
    QCOMPARE(dialogs().notices.size(), 1);
    QVERIFY(dialogs().notices[0].endsWith(QStringLiteral("linha 200: a fazenda 7 não existe")));

    // Outside a paste the lookup asks every time and tells of an unknown farm at once.
    DmDados->cdsAnimalTemp->Append();
    DmDados->cdsAnimalTempFAZENDA->setAsInteger(1);
    DmDados->cdsAnimalTempFAZENDA->setAsInteger(1);
    QCOMPARE(DmDados->SQLQuery->executions() - before, quint64(5));
    dialogs().clear();
    QVERIFY_THROWS_EXCEPTION(ds::EAbort, DmDados->cdsAnimalTempFAZENDA->setAsInteger(7));
    QCOMPARE(dialogs().notices, QStringList{kNoFarm});
}

// A single value pasted into a cell being edited goes into the cell; a block pasted there
// becomes rows, and the cell keeps what was typed.
void TestAnimalBatch::pasteIntoAnOpenCell()
{
    open();
    incluir();
    type(QStringLiteral("9"));   // opens the TAG cell's editor
    QVERIFY(QApplication::focusWidget() != w->cxGrid2);
    pasteKeys(QStringLiteral("0042\r\n"));   // one line, with its line break: as before, refused whole
    pasteKeys(QStringLiteral("0042"));
    key(Qt::Key_Return);
    type(QStringLiteral("1"));
    pasteKeys(QStringLiteral("5;2\n6;1\n"));
    QCOMPARE(buffer(), (QStringList{"90042:1:BOA VISTA", "5:2:SÃO JOÃO", "6:1:BOA VISTA"}));
    QVERIFY(dialogs().all.isEmpty());
}

// Ctrl+Delete or "Excluir linha" removes the current row at once, ahead of any window
// shortcut on the same keys; the grid always keeps a row to type in.
void TestAnimalBatch::removeOneRow()
{
    open();
    int windowShortcut = 0;
    auto* other = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), w.get());
    connect(other, &QShortcut::activated, [&] { ++windowShortcut; });
    typeBatch({{"100", "1"}, {"200", "2"}, {"300", "1"}});
    key(Qt::Key_Return);   // a fourth, untouched row
    QCOMPARE(buffer().size(), 4);
    key(Qt::Key_Delete, Qt::ControlModifier);   // the untouched row
    QCOMPARE(buffer(), (QStringList{"100:1:BOA VISTA", "200:2:SÃO JOÃO", "300:1:BOA VISTA"}));
    w->cxGrid2->setCurrentIndex(w->cxGrid2->model()->index(1, 0));
    key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(buffer(), (QStringList{"100:1:BOA VISTA", "300:1:BOA VISTA"}));
    QCOMPARE(w->cxGrid2->currentIndex().row(), 1);
    // With the cell's editor open too.
    type(QStringLiteral("4"));
    QVERIFY(QApplication::focusWidget() != w->cxGrid2);
    key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(buffer(), QStringList{"100:1:BOA VISTA"});
    QCOMPARE(windowShortcut, 0);
    QVERIFY(dialogs().all.isEmpty());   // nothing to ask: nothing was stored
    w->actExcluirLinha->trigger();
    QCOMPARE(buffer(), QStringList{"::"});   // a fresh row
    QCOMPARE(DmDados->cdsAnimalTemp->State(), ds::DataSetState::Insert);

    type(QStringLiteral("400"));
    key(Qt::Key_Return);
    type(QStringLiteral("2"));
    w->btnSalvar->click();
    QCOMPARE(dialogs().notices, QStringList{kSaved});
    QCOMPARE(animals(), QStringLiteral("400:2"));
    // In browse mode the grid takes no row away.
    w->actExcluirLinha->trigger();
    QCOMPARE(DmDados->cdsAnimalTemp->visibleRowCount(), 0);
}

// Tags repeated in the batch or already stored: one question, "Não" by default; No writes
// nothing and stops on the first such row, Yes saves as before.
void TestAnimalBatch::duplicatesInTheBatch_data()
{
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("question");   // empty for none
    QTest::addColumn<int>("firstRow");

    const QString ask = QStringLiteral("\n\nDeseja salvar mesmo assim?");
    QTest::newRow("repeated in the batch")
        << QStringList{"100", "200", "100"}
        << "Esta TAG se repete na grade ou já pertence a um animal cadastrado:\n\n100 (repetida na grade)" + ask << 2;
    QTest::newRow("stored") << QStringList{"300", "5"}
                            << "Esta TAG se repete na grade ou já pertence a um animal cadastrado:\n\n5 (já cadastrada)" + ask
                            << 1;
    QTest::newRow("both, listed in row order")
        << QStringList{"7", "100", "5", "100", "5"}
        << "Estas 2 TAGs se repetem na grade ou já pertencem a animais cadastrados:\n\n100 (repetida na grade)\n"
           "5 (repetida na grade e já cadastrada)" + ask
        << 2;
    QTest::newRow("leading zeros make another tag") << QStringList{"005", "0100", "100"} << QString() << -1;
}

void TestAnimalBatch::duplicatesInTheBatch()
{
    QFETCH(QStringList, tags);
    QFETCH(QString, question);
    QFETCH(int, firstRow);

    open();
    f->isql(QStringLiteral("insert into animal values (1, '5', 1);"));
    QList<QPair<QString, QString>> rows;
    for (const QString& t : tags)
        rows << qMakePair(t, QStringLiteral("1"));
    typeBatch(rows);
    w->cxGrid2->setCurrentIndex(w->cxGrid2->model()->index(0, 0));
    dialogs().answers.enqueue(false);
    w->btnSalvar->click();
    if (question.isEmpty()) {
        QVERIFY2(dialogs().confirmations.isEmpty(), qPrintable(dialogs().confirmations.join('|')));
        QCOMPARE(dialogs().notices, QStringList{kSaved});
        return;
    }
    QCOMPARE(dialogs().confirmations, QStringList{question});
    QVERIFY(dialogs().notices.isEmpty());
    QCOMPARE(animals(), QStringLiteral("5:1"));
    QCOMPARE(f->scalar(QStringLiteral("select gen_id(gen_animal, 0) from rdb$database;")), QStringLiteral("10"));
    QCOMPARE(DmDados->Acesso->inTransaction(), nullptr);
    QCOMPARE(DmDados->cdsAnimalTemp->RecNo(), firstRow);
    QCOMPARE(w->cxGrid2->currentIndex().row(), firstRow);
    QCOMPARE(QApplication::focusWidget(), w->cxGrid2);
    QVERIFY(w->btnSalvar->isEnabled());

    dialogs().clear();
    w->btnSalvar->click();   // Sim
    QCOMPARE(dialogs().confirmations, QStringList{question});
    QCOMPARE(dialogs().notices, QStringList{kSaved});
    QString expected = QStringLiteral("5:1");
    for (const QString& t : tags)
        expected += QLatin1Char(' ') + t + QStringLiteral(":1");
    QCOMPARE(animals(), expected);
}

void TestAnimalBatch::manyDuplicatesListed()
{
    open();
    QString stored;
    for (int i = 1; i <= 25; ++i)
        stored += QStringLiteral("insert into animal values (%1, '%2', 1);").arg(i).arg(i * 11);
    f->isql(stored);
    incluir();
    QString text;
    for (int i = 25; i >= 1; --i)
        text += QStringLiteral("%1;2\n").arg(i * 11);
    pasteKeys(text);
    dialogs().answers.enqueue(false);
    w->btnSalvar->click();
    QCOMPARE(dialogs().confirmations.size(), 1);
    const QStringList lines = dialogs().confirmations[0].split(QLatin1Char('\n'));
    QCOMPARE(lines[0], QStringLiteral("Estas 25 TAGs se repetem na grade ou já pertencem a animais cadastrados:"));
    QCOMPARE(lines[2], QStringLiteral("275 (já cadastrada)"));
    QCOMPARE(lines[21], QStringLiteral("66 (já cadastrada)"));
    QCOMPARE(lines[22], QStringLiteral("e mais 5"));
    QCOMPARE(f->scalar(QStringLiteral("select count(*) from animal;")), QStringLiteral("25"));
}

// The stored tags are asked for in chunks; those at a chunk's edges are found too.
void TestAnimalBatch::storedTagsFoundAcrossChunks()
{
    open();
    f->isql(QStringLiteral("insert into animal values (1, '5000', 1); insert into animal values (2, '5511', 1);"
                           "insert into animal values (3, '5512', 1); insert into animal values (4, '5699', 1);"));
    incluir();
    QString text;
    for (int i = 0; i < 700; ++i)
        text += QStringLiteral("%1;1\n").arg(5000 + i);
    pasteKeys(text);
    dialogs().answers.enqueue(false);
    w->btnSalvar->click();
    QCOMPARE(dialogs().confirmations.size(), 1);
    QCOMPARE(dialogs().confirmations[0].split(QLatin1Char('\n')).mid(0, 6),
             (QStringList{"Estas 4 TAGs se repetem na grade ou já pertencem a animais cadastrados:", "",
                          "5000 (já cadastrada)", "5511 (já cadastrada)", "5512 (já cadastrada)", "5699 (já cadastrada)"}));
}

// Alterar: a new tag another animal carries asks first; the animal's own tag, kept while
// the farm changes, asks nothing.
void TestAnimalBatch::alterarToAnotherAnimalsTag()
{
    open();
    f->isql(QStringLiteral("insert into animal values (1, '5', 1); insert into animal values (2, '0006', 2);"));
    w->FormShow(w.get());
    const QString question = QStringLiteral("A TAG 0006 já pertence ao animal de Id 2.\n\nDeseja salvar mesmo assim?");
    w->btnAlterar->click();
    w->DBEdit2->selectAll();
    type(QStringLiteral("0006"));
    dialogs().answers.enqueue(false);
    w->btnSalvar->click();
    QCOMPARE(dialogs().confirmations, QStringList{question});
    QCOMPARE(animals(), QStringLiteral("5:1 0006:2"));
    QCOMPARE(DmDados->cdsAnimal->State(), ds::DataSetState::Edit);
    QCOMPARE(w->DBEdit2->text(), QStringLiteral("0006"));
    QCOMPARE(QApplication::focusWidget(), w->DBEdit2);
    QVERIFY(w->btnSalvar->isEnabled());

    w->btnSalvar->click();   // Sim
    QCOMPARE(animals(), QStringLiteral("0006:1 0006:2"));
    QVERIFY(!w->btnSalvar->isEnabled());

    // "6" is not "0006"; and keeping the tag while the farm changes asks nothing.
    dialogs().clear();
    w->btnAlterar->click();
    w->DBEdit2->selectAll();
    type(QStringLiteral("6"));
    w->btnSalvar->click();
    w->btnAlterar->click();
    w->DBEdit3->setFocus();
    w->DBEdit3->selectAll();
    type(QStringLiteral("2"));
    w->btnSalvar->click();
    QVERIFY(dialogs().all.isEmpty());
    QCOMPARE(animals(), QStringLiteral("6:2 0006:2"));
}

// On the loopback server: what another operator committed after the window was opened
// counts; what another operator has not committed is neither seen nor waited for.
void TestAnimalBatch::duplicatesOfAnotherOperator()
{
    if (TestDb::serverAddress().isEmpty())
        QSKIP(kNoServerSkip);
    open(TestDb::Where::Server);
    f->isql(QStringLiteral("insert into animal values (1, '777', 1);"));   // committed, not in the list
    QCOMPARE(DmDados->cdsAnimal->RecordCount(), 0);
    // Another operator's transaction holding an uncommitted animal for a while.
    QTemporaryDir stampDir;
    const QString ended = stampDir.filePath(QStringLiteral("ended"));
    QProcess holder;
    holder.setProcessChannelMode(QProcess::MergedChannels);
    holder.start(QStringLiteral("bash"), {QStringLiteral("-c"),
        QStringLiteral("(echo \"set transaction read committed record_version wait; "
                       "insert into animal values (2, '888', 1);\"; sleep 8; touch '%4'; echo 'rollback;') "
                       "| isql-fb -q -user '%1' -password '%2' '%3'")
            .arg(f->db.params().user, f->db.params().password, f->db.path(), ended)});
    // Held once a no-wait insert of the same key meets it (Firebird names the key).
    QDeadlineTimer deadline(20000);
    while (!f->isql(QStringLiteral("set transaction read committed no wait;\ninsert into animal values (2, 'x', 1);\n"
                                   "rollback;"))
                .contains(QLatin1String("PRIMARY")))
        QVERIFY2(!deadline.hasExpired(), "the other operator's transaction did not start");

    typeBatch({{"777", "1"}, {"888", "2"}});
    dialogs().answers.enqueue(false);
    w->btnSalvar->click();
    QVERIFY2(!QFile::exists(ended), "the check waited for the other transaction");
    QCOMPARE(dialogs().confirmations,
             QStringList{"Esta TAG se repete na grade ou já pertence a um animal cadastrado:\n\n777 (já cadastrada)"
                         "\n\nDeseja salvar mesmo assim?"});
    QCOMPARE(DmDados->cdsAnimalTemp->RecNo(), 0);
    QVERIFY(holder.waitForFinished(20000));
    dialogs().clear();
    w->btnSalvar->click();
    QCOMPARE(dialogs().notices, QStringList{kSaved});
    QCOMPARE(animals(), QStringLiteral("777:1 777:1 888:2"));
}

QTEST_MAIN(TestAnimalBatch)
#include "tst_animal_batch.moc"
