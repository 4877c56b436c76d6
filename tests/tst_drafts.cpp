// Typed work outlives the window that held it: the batch grid's rows, a cell still being
// typed, a farm being included or changed, an animal being changed. Kept in a draft file
// within a second of each change, offered back when the registry opens again on the same
// database, exactly as typed and stored only by Salvar; a draft goes with Salvar, Cancelar
// and "Não".
#include <QtTest>
#include <QClipboard>
#include <QTemporaryDir>
#include <QToolButton>

#include "data/DraftKeeper.h"
#include "data/TypedDraft.h"
#include "DmFixture.h"
#include "OperatorProcess.h"
#include "Typing.h"
#include "ui/DBEdit.h"
#include "ui/DBNumberEdit.h"
#include "views/ViewAnimal.h"
#include "views/ViewFazenda.h"

namespace {
void key(int k, Qt::KeyboardModifiers m = {})
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), m);
}

// Each key to the widget that has the keyboard then: the grid opens a cell's editor on the first.
void type(const QString& text)
{
    for (QChar c : text)
        typeText(QApplication::focusWidget(), QString(c));
}

// Long enough for the draft's wait and a slow machine.
constexpr int kDraftWait = DraftKeeper::delayMs * 5;

// The typed work a test leaves behind.
enum class Work { Batch, Cell, NewFarm, FarmChange, AnimalChange };

QString registryOf(Work w)
{
    return w == Work::NewFarm || w == Work::FarmChange ? QStringLiteral("fazenda") : QStringLiteral("animal");
}
} // namespace

Q_DECLARE_METATYPE(Work)

class TestDrafts : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;   // the user's data folder of these tests
    std::unique_ptr<DmFixture> f;
    std::unique_ptr<TFrmAnimal> w;
    std::unique_ptr<TFrmFazenda> fw;

    ScriptedDialogs& dialogs() { return f->dialogs; }
    QString draftPath(Work work = Work::Batch) const
    {
        return TypedDraft::pathFor(DmDados->Acesso->databaseName(), registryOf(work));
    }
    QString stored() const
    {
        return f->scalar(QStringLiteral("select cast(list(id || ':' || tag || ':' || fazenda, ' ') as varchar(2000)) "
                                        "from (select * from animal order by id);"))
            + QLatin1Char('|')
            + f->scalar(QStringLiteral("select cast(list(id || ':' || nome, ' ') as varchar(2000)) "
                                       "from (select * from fazenda order by id);"));
    }
    QString animals() const
    {
        return f->scalar(QStringLiteral("select cast(list(tag || ':' || fazenda, ' ') as varchar(2000)) "
                                        "from (select * from animal order by id);"));
    }
    QStringList buffer() const
    {
        QStringList rows;
        ds::ClientDataSet* b = DmDados->cdsAnimalTemp;
        for (int r = 0; r < b->visibleRowCount(); ++r)
            rows << QStringList{b->textAt(r, 1), b->textAt(r, 2), b->textAt(r, 3)}.join(QLatin1Char(':'));
        return rows;
    }
    void openDb()
    {
        f = std::make_unique<DmFixture>();
        QVERIFY(f->isValid());
        f->isql(QStringLiteral("insert into fazenda values (1, 'BOA VISTA'); insert into fazenda values (2, 'SÃO JOÃO');"
                               "set generator gen_fazenda to 2;"));
    }
    void openWindow(Work work = Work::Batch)
    {
        if (registryOf(work) == QLatin1String("fazenda")) {
            fw = std::make_unique<TFrmFazenda>();
            QVERIFY(showActive(fw.get()));
        } else {
            w = std::make_unique<TFrmAnimal>();
            QVERIFY(showActive(w.get()));
        }
    }
    // The work typed, kept in the draft; then the window goes as a killed program's would,
    // leaving the draft behind. Nothing is handed over from the control being typed in.
    void leave(Work work)
    {
        if (work == Work::AnimalChange)
            f->isql(QStringLiteral("insert into animal values (1, '0042', 1); set generator gen_animal to 1;"));
        openWindow(work);
        switch (work) {
        case Work::Batch:
            w->btnIncluir->click();
            type(QStringLiteral("007"));
            key(Qt::Key_Return);
            type(QStringLiteral("1"));
            key(Qt::Key_Return);
            QGuiApplication::clipboard()->setText(QStringLiteral("0000\t2\n15\n"));
            key(Qt::Key_V, Qt::ControlModifier);
            QVERIFY(!QFile::exists(draftPath()));   // written after a pause, not with each row
            break;
        case Work::Cell:
            w->btnIncluir->click();
            type(QStringLiteral("0012"));
            break;
        case Work::NewFarm:
            fw->btnIncluir->click();
            type(QStringLiteral("santa luzia"));
            break;
        case Work::FarmChange:
            fw->btnProximo->click();
            fw->btnAlterar->click();
            fw->DBEdit2->selectAll();
            type(QStringLiteral("são joão da barra"));
            break;
        case Work::AnimalChange:
            w->btnAlterar->click();
            w->DBEdit2->selectAll();
            type(QStringLiteral("0077"));
            break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(draftPath(work)), kDraftWait);
        if (work == Work::Cell)
            QVERIFY(DmDados->cdsAnimalTempTAG->asString().isEmpty());   // still in the cell's editor
        killWindow();
    }
    // The window and what it held go without a word, as with a killed program.
    void killWindow()
    {
        w.reset();
        fw.reset();
        for (ds::ClientDataSet* d : {DmDados->cdsAnimalTemp, DmDados->cdsAnimal, DmDados->cdsFazenda})
            if (d->Active())
                d->Cancel();
        DmDados->cdsAnimalTemp->EmptyDataSet();
        dialogs().clear();
    }
    static QStringList typedRows() { return {"007:1:BOA VISTA", "0000:2:SÃO JOÃO", "15::"}; }
    QString question(Work work, int rows) const
    {
        const std::optional<TypedDraft> left = TypedDraft::load(DmDados->Acesso->databaseName(), registryOf(work));
        const QString when = left ? left->written.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QStringLiteral("?");
        return rows == 1 ? QStringLiteral("Recuperar o registro digitado em %1?").arg(when)
                         : QStringLiteral("Recuperar os %1 registros digitados em %2?").arg(rows).arg(when);
    }
    QToolButton* button(Work work, const QString& name) const
    {
        QWidget* window = registryOf(work) == QLatin1String("fazenda") ? static_cast<QWidget*>(fw.get()) : w.get();
        return window->findChild<QToolButton*>(name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
        qputenv("HOME", m_home.path().toUtf8());
        // The program's own data folder, which the operator process uses too.
        QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    }
    void cleanup()
    {
        w.reset();
        fw.reset();
        f.reset();
    }

    void comesBackExactly_data();
    void comesBackExactly();
    void answeredOrDropped_data();
    void answeredOrDropped();
    void storedOrCancelledGoes_data();
    void storedOrCancelledGoes();
    void recordChangedMeanwhile_data();
    void recordChangedMeanwhile();
    void onlyItsOwnDatabase();
    void aPickerAsksNothing();
    void aPasteIsOneWrite();
    void killedProgramRestarted_data();
    void killedProgramRestarted();
};

void TestDrafts::comesBackExactly_data()
{
    QTest::addColumn<Work>("work");
    QTest::addColumn<int>("rows");
    QTest::newRow("batch: leading zeros, a row without its farm") << Work::Batch << 3;
    QTest::newRow("a cell still being typed") << Work::Cell << 1;
    QTest::newRow("a new farm") << Work::NewFarm << 1;
    QTest::newRow("a farm's change") << Work::FarmChange << 1;
    QTest::newRow("an animal's change") << Work::AnimalChange << 1;
}

// "Sim": the registry in the edit mode the work was typed in, on the same record, the values
// exactly as typed; nothing stored, and the draft kept until stored or dropped.
void TestDrafts::comesBackExactly()
{
    QFETCH(Work, work);
    QFETCH(int, rows);
    openDb();
    leave(work);
    const QString before = stored();
    const QString asked = question(work, rows);

    openWindow(work);
    QCOMPARE(dialogs().confirmations, QStringList{asked});
    QVERIFY(button(work, QStringLiteral("btnSalvar"))->isEnabled());
    switch (work) {
    case Work::Batch:
        QCOMPARE(buffer(), typedRows());
        QVERIFY(w->cxGrid2->isVisible());
        break;
    case Work::Cell:
        QCOMPARE(buffer(), QStringList{QStringLiteral("0012::")});
        break;
    case Work::NewFarm:
        QCOMPARE(DmDados->cdsFazenda->State(), ds::DataSetState::Insert);
        QCOMPARE(fw->DBEdit2->text(), QStringLiteral("SANTA LUZIA"));
        break;
    case Work::FarmChange:
        QCOMPARE(DmDados->cdsFazenda->State(), ds::DataSetState::Edit);
        QCOMPARE(DmDados->cdsFazendaID->asInteger(), 2);
        QCOMPARE(fw->DBEdit2->text(), QStringLiteral("SÃO JOÃO DA BARRA"));
        break;
    case Work::AnimalChange:
        QCOMPARE(DmDados->cdsAnimal->State(), ds::DataSetState::Edit);
        QCOMPARE(DmDados->cdsAnimalID->asInteger(), 1);
        QCOMPARE(w->DBEdit2->text(), QStringLiteral("0077"));
        QCOMPARE(w->DBEdit4->text(), QStringLiteral("BOA VISTA"));
        QVERIFY(!w->cxGrid2->isVisible());
        break;
    }
    QVERIFY(dialogs().notices.isEmpty());
    QCOMPARE(stored(), before);
    QVERIFY(QFile::exists(draftPath(work)));
}

void TestDrafts::answeredOrDropped_data()
{
    QTest::addColumn<Work>("work");
    QTest::addColumn<bool>("answer");
    QTest::newRow("batch: Sim, then the window killed again") << Work::Batch << true;
    QTest::newRow("batch: Não") << Work::Batch << false;
    QTest::newRow("farm's change: Sim, then killed again") << Work::FarmChange << true;
    QTest::newRow("farm's change: Não") << Work::FarmChange << false;
}

// "Não" drops the draft for good; "Sim" keeps it until the work is stored or dropped.
void TestDrafts::answeredOrDropped()
{
    QFETCH(Work, work);
    QFETCH(bool, answer);
    openDb();
    leave(work);
    dialogs().answers.enqueue(answer);
    openWindow(work);
    QCOMPARE(dialogs().confirmations.size(), 1);
    QCOMPARE(QFile::exists(draftPath(work)), answer);
    QCOMPARE(button(work, QStringLiteral("btnIncluir"))->isEnabled(), !answer);
    killWindow();
    openWindow(work);
    QCOMPARE(dialogs().confirmations.size(), answer ? 1 : 0);
}

void TestDrafts::storedOrCancelledGoes_data()
{
    QTest::addColumn<Work>("work");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("stored");
    QTest::newRow("batch: Salvar") << Work::Batch << "btnSalvar" << "1:007:1 2:0000:2 3:15:1|1:BOA VISTA 2:SÃO JOÃO";
    QTest::newRow("batch: Cancelar") << Work::Batch << "btnCancelar" << "<null>|1:BOA VISTA 2:SÃO JOÃO";
    QTest::newRow("batch: window closed, the rows discarded") << Work::Batch << "" << "<null>|1:BOA VISTA 2:SÃO JOÃO";
    QTest::newRow("new farm: Salvar") << Work::NewFarm << "btnSalvar" << "<null>|1:BOA VISTA 2:SÃO JOÃO 3:SANTA LUZIA";
    QTest::newRow("farm's change: Salvar") << Work::FarmChange << "btnSalvar" << "<null>|1:BOA VISTA 2:SÃO JOÃO DA BARRA";
    QTest::newRow("farm's change: Cancelar") << Work::FarmChange << "btnCancelar" << "<null>|1:BOA VISTA 2:SÃO JOÃO";
    QTest::newRow("animal's change: Salvar") << Work::AnimalChange << "btnSalvar" << "1:0077:1|1:BOA VISTA 2:SÃO JOÃO";
}

// The recovered work ends as any: Salvar stores it, Cancelar and closing the window drop it;
// either way the draft goes and no late write brings it back.
void TestDrafts::storedOrCancelledGoes()
{
    QFETCH(Work, work);
    QFETCH(QString, button);
    QFETCH(QString, stored);
    openDb();
    leave(work);
    openWindow(work);
    if (work == Work::Batch && button == QLatin1String("btnSalvar")) {
        // The row without a farm is completed first, as the operator would.
        DmDados->cdsAnimalTemp->setRecNo(2);
        DmDados->cdsAnimalTemp->Edit();
        DmDados->cdsAnimalTempFAZENDA->setAsInteger(1);
        DmDados->cdsAnimalTemp->Post();
    }
    if (button.isEmpty())
        w->reject();   // the title bar's close; the scripted answer discards
    else
        this->button(work, button)->click();
    QCOMPARE(dialogs().notices.filter(QStringLiteral("não")), QStringList());
    QVERIFY(!QFile::exists(draftPath(work)));
    QTest::qWait(DraftKeeper::delayMs + 300);
    QVERIFY(!QFile::exists(draftPath(work)));
    QCOMPARE(this->stored(), stored);
}

void TestDrafts::recordChangedMeanwhile_data()
{
    QTest::addColumn<Work>("work");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<ds::DataSetState>("state");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("stored");
    QTest::newRow("farm renamed") << Work::FarmChange << "update fazenda set nome = 'SÃO JOÃO VELHO' where id = 2;"
                                  << ds::DataSetState::Edit << "A fazenda 2 foi alterada por outro usuário"
                                  << "<null>|1:BOA VISTA 2:SÃO JOÃO DA BARRA";
    QTest::newRow("farm deleted") << Work::FarmChange << "delete from fazenda where id = 2;" << ds::DataSetState::Insert
                                  << "A fazenda 2, que estava sendo alterada, foi excluída"
                                  << "<null>|1:BOA VISTA 3:SÃO JOÃO DA BARRA";
    QTest::newRow("animal moved") << Work::AnimalChange << "update animal set fazenda = 2 where id = 1;"
                                  << ds::DataSetState::Edit << "O animal de tag \"0042\" foi alterado por outro usuário"
                                  << "1:0077:1|1:BOA VISTA 2:SÃO JOÃO";
    QTest::newRow("animal deleted") << Work::AnimalChange << "delete from animal where id = 1;"
                                    << ds::DataSetState::Insert << "O animal de tag \"0042\", que estava sendo alterado, foi excluído"
                                    << "2:0077:1|1:BOA VISTA 2:SÃO JOÃO";
}

// The record of a change was changed or deleted by another operator before the work came
// back: the operator is told, and what was typed stays on screen (as a new record when the
// old one is gone) for Salvar to store.
void TestDrafts::recordChangedMeanwhile()
{
    QFETCH(Work, work);
    QFETCH(QString, meanwhile);
    QFETCH(ds::DataSetState, state);
    QFETCH(QString, notice);
    QFETCH(QString, stored);
    openDb();
    leave(work);
    f->isql(meanwhile);
    openWindow(work);
    QCOMPARE(dialogs().notices.size(), 1);
    QVERIFY2(dialogs().notices[0].startsWith(notice), qPrintable(dialogs().notices[0]));
    ui::DBEdit* edit = work == Work::FarmChange ? fw->DBEdit2 : static_cast<ui::DBEdit*>(w->DBEdit2);
    QCOMPARE(edit->text(), work == Work::FarmChange ? QStringLiteral("SÃO JOÃO DA BARRA") : QStringLiteral("0077"));
    const ds::ClientDataSet* cds = work == Work::FarmChange ? DmDados->cdsFazenda : DmDados->cdsAnimal;
    QCOMPARE(cds->State(), state);
    dialogs().clear();
    button(work, QStringLiteral("btnSalvar"))->click();
    QCOMPARE(dialogs().notices.filter(QStringLiteral("não")), QStringList());
    QCOMPARE(this->stored(), stored);
    QVERIFY(!QFile::exists(draftPath(work)));
}

// A draft is the database's own: another database never hears of it, even from a file
// that was moved to its name.
void TestDrafts::onlyItsOwnDatabase()
{
    openDb();
    leave(Work::Batch);
    const QString other = draftPath();
    f.reset();
    openDb();
    openWindow();
    QVERIFY(dialogs().confirmations.isEmpty());
    w.reset();
    QVERIFY(QFile::copy(other, draftPath()));
    openWindow();
    QVERIFY(dialogs().confirmations.isEmpty());
    QVERIFY(QFile::exists(other));
}

// The farm registry opened as a picker serves the animal window's edit: a farm left typed
// is neither offered there nor dropped, and waits for the farm registry itself.
void TestDrafts::aPickerAsksNothing()
{
    openDb();
    leave(Work::NewFarm);
    openWindow();
    w->btnIncluir->click();
    dialogs().clear();
    QTimer::singleShot(0, [] {
        if (FrmFazenda)
            FrmFazenda->btnSair->click();
    });
    w->cxGridAnimalTempFAZENDAPropertiesButtonClick(w->cxGridAnimalTempFAZENDA, 0);
    QTest::qWait(DraftKeeper::delayMs + 300);
    QVERIFY(dialogs().confirmations.isEmpty());
    QVERIFY(QFile::exists(draftPath(Work::NewFarm)));
    killWindow();
    openWindow(Work::NewFarm);
    QCOMPARE(dialogs().confirmations.size(), 1);
}

// Ten thousand pasted lines: one draft a moment later, every line in it, every character of
// a name the draft's own format gives a meaning to.
void TestDrafts::aPasteIsOneWrite()
{
    openDb();
    f->isql(QStringLiteral("update fazenda set nome = 'BOA \"VISTA\" \\ NOVA' where id = 1;"));
    openWindow();
    w->btnIncluir->click();
    QStringList lines;
    for (int i = 1; i <= 10000; ++i)
        lines << QStringLiteral("%1\t%2").arg(i, 5, 10, QLatin1Char('0')).arg(1 + i % 2);
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    key(Qt::Key_V, Qt::ControlModifier);
    QVERIFY(!QFile::exists(draftPath()));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(draftPath()), kDraftWait);
    const std::optional<TypedDraft> draft = TypedDraft::load(DmDados->Acesso->databaseName(), QStringLiteral("animal"));
    QVERIFY(draft);
    QCOMPARE(draft->rows.size(), 10000);
    QCOMPARE(draft->rows.first(), (QStringList{"00001", "2", "SÃO JOÃO"}));
    QCOMPARE(draft->rows.last(), (QStringList{"10000", "1", "BOA \"VISTA\" \\ NOVA"}));
}

void TestDrafts::killedProgramRestarted_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Work>("work");
    QTest::newRow("200 typed rows") << QStringList{"typed", "200"} << Work::Batch;
    QTest::newRow("a farm's change being typed") << QStringList{"typedfarm", "2", "SÃO JOÃO DA BARRA"} << Work::FarmChange;
}

// A program killed (SIGKILL) holding typed work: the next opening on the database offers
// it back (not before: while that program runs the work is its own), stores nothing until
// Salvar, and Salvar stores it.
void TestDrafts::killedProgramRestarted()
{
    QFETCH(QStringList, args);
    QFETCH(Work, work);
    openDb();
    {
        args.insert(1, f->db.params().database);
        OperatorProcess op(args);
        QVERIFY2(op.waitForLine(QStringLiteral("typed")), qPrintable(op.lines().join(QLatin1Char('\n'))));
        // Still being typed in the other program: nothing left behind to offer.
        openWindow(work);
        QVERIFY(dialogs().confirmations.isEmpty());
        killWindow();
        op.process().kill();
        QVERIFY(op.finish());
        QCOMPARE(op.process().exitStatus(), QProcess::CrashExit);
    }
    const QString before = stored();
    openWindow(work);
    QCOMPARE(dialogs().confirmations, QStringList{question(work, work == Work::Batch ? 200 : 1)});
    QCOMPARE(stored(), before);
    if (work == Work::Batch) {
        const QStringList rows = buffer();
        QCOMPARE(rows.size(), 200);
        QCOMPARE(rows.first(), QStringLiteral("001:1:BOA VISTA"));
        QCOMPARE(rows.last(), QStringLiteral("200:1:BOA VISTA"));
        w->btnSalvar->click();
        QCOMPARE(f->scalar(QStringLiteral("select count(*) from animal where tag starting with '0';")), QStringLiteral("99"));
        QCOMPARE(f->scalar(QStringLiteral("select count(*) from animal;")), QStringLiteral("200"));
    } else {
        QCOMPARE(fw->DBEdit2->text(), QStringLiteral("SÃO JOÃO DA BARRA"));
        fw->btnSalvar->click();
        QCOMPARE(stored(), QStringLiteral("<null>|1:BOA VISTA 2:SÃO JOÃO DA BARRA"));
    }
    QVERIFY(!QFile::exists(draftPath(work)));
}

QTEST_MAIN(TestDrafts)
#include "tst_drafts.moc"
