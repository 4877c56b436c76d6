// Typed batch rows outlive the window that held them: kept in a draft file a moment after
// each change, offered back when the animal window opens again on the same database, exactly
// as typed and stored only by Salvar; a draft goes with Salvar, Cancelar and "Não".
#include <QtTest>
#include <QClipboard>
#include <QTemporaryDir>
#include <QToolButton>

#include "data/DraftKeeper.h"
#include "data/TypedDraft.h"
#include "DmFixture.h"
#include "OperatorProcess.h"
#include "Typing.h"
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

// Long enough for the draft's wait and a slow machine.
constexpr int kDraftWait = DraftKeeper::delayMs * 5;
} // namespace

class TestDrafts : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;   // the user's data folder of these tests
    std::unique_ptr<DmFixture> f;
    std::unique_ptr<TFrmAnimal> w;

    ScriptedDialogs& dialogs() { return f->dialogs; }
    QString draftPath() const { return TypedDraft::pathFor(DmDados->Acesso->databaseName()); }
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
        f->isql(QStringLiteral("insert into fazenda values (1, 'BOA VISTA'); insert into fazenda values (2, 'SÃO JOÃO');"));
    }
    void openWindow()
    {
        w = std::make_unique<TFrmAnimal>();
        QVERIFY(showActive(w.get()));
    }
    // Rows typed and pasted into a new batch, kept in the draft; then the window goes as a
    // killed program's would, leaving the draft behind.
    void leaveTypedRows()
    {
        openWindow();
        w->btnIncluir->click();
        type(QStringLiteral("007"));
        key(Qt::Key_Return);
        type(QStringLiteral("1"));
        key(Qt::Key_Return);
        QGuiApplication::clipboard()->setText(QStringLiteral("0000\t2\n15\n"));
        key(Qt::Key_V, Qt::ControlModifier);
        QVERIFY(!QFile::exists(draftPath()));   // written after a pause, not with each row
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(draftPath()), kDraftWait);
        killWindow();
    }
    // The window and what it held go without a word, as with a killed program.
    void killWindow()
    {
        w.reset();
        DmDados->cdsAnimalTemp->Cancel();
        DmDados->cdsAnimalTemp->EmptyDataSet();
        dialogs().clear();
    }
    static QStringList typedRows() { return {"007:1:BOA VISTA", "0000:2:SÃO JOÃO", "15::"}; }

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
        f.reset();
    }

    void rowsComeBackExactly();
    void answeredOrDropped_data();
    void answeredOrDropped();
    void storedOrCancelledGoes_data();
    void storedOrCancelledGoes();
    void onlyItsOwnDatabase();
    void aPasteIsOneWrite();
    void killedProgramRestarted();
};

// "Sim": edit mode, the rows as typed (leading zeros, a row without its farm), nothing stored.
void TestDrafts::rowsComeBackExactly()
{
    openDb();
    leaveTypedRows();
    const QDateTime written = QFileInfo(draftPath()).lastModified();

    openWindow();
    QCOMPARE(dialogs().confirmations,
             QStringList{QStringLiteral("Recuperar os 3 registros digitados em %1?")
                             .arg(written.toString(QStringLiteral("dd/MM/yyyy HH:mm")))});
    QCOMPARE(buffer(), typedRows());
    QVERIFY(w->cxGrid2->isVisible());
    QVERIFY(w->btnSalvar->isEnabled());
    QCOMPARE(w->PageControl1->currentIndex(), 1);
    QCOMPARE(animals(), QStringLiteral("<null>"));
    QVERIFY(QFile::exists(draftPath()));   // still there until stored or dropped
}

void TestDrafts::answeredOrDropped_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("Sim, then the window killed again") << true;
    QTest::newRow("Não") << false;
}

// "Não" drops the draft for good; "Sim" keeps it until the work is stored or dropped.
void TestDrafts::answeredOrDropped()
{
    QFETCH(bool, answer);
    openDb();
    leaveTypedRows();
    dialogs().answers.enqueue(answer);
    openWindow();
    QCOMPARE(dialogs().confirmations.size(), 1);
    QCOMPARE(QFile::exists(draftPath()), answer);
    QCOMPARE(w->btnIncluir->isEnabled(), !answer);
    killWindow();
    openWindow();
    QCOMPARE(dialogs().confirmations.size(), answer ? 1 : 0);
    QCOMPARE(buffer().size(), answer ? 3 : 0);
}

void TestDrafts::storedOrCancelledGoes_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("stored");
    QTest::newRow("Salvar") << "btnSalvar" << "007:1 0000:2 15:1";
    QTest::newRow("Cancelar") << "btnCancelar" << "<null>";
    QTest::newRow("window closed, the rows discarded") << "" << "<null>";
}

// The restored batch ends as any batch: Salvar stores it (its missing farm typed first), Cancelar
// and closing the window drop it; either way the draft goes and no late write brings it back.
void TestDrafts::storedOrCancelledGoes()
{
    QFETCH(QString, button);
    QFETCH(QString, stored);
    openDb();
    leaveTypedRows();
    openWindow();
    if (button == QLatin1String("btnSalvar")) {
        // The row without a farm is completed first, as the operator would.
        DmDados->cdsAnimalTemp->setRecNo(2);
        DmDados->cdsAnimalTemp->Edit();
        DmDados->cdsAnimalTempFAZENDA->setAsInteger(1);
        DmDados->cdsAnimalTemp->Post();
    }
    if (button.isEmpty())
        w->reject();   // the title bar's close; the scripted answer discards
    else
        w->findChild<QToolButton*>(button)->click();
    QVERIFY(!QFile::exists(draftPath()));
    QTest::qWait(DraftKeeper::delayMs + 300);
    QVERIFY(!QFile::exists(draftPath()));
    QCOMPARE(animals(), stored);
}

// A draft is the database's own: another database never hears of it, even from a file
// that was moved to its name.
void TestDrafts::onlyItsOwnDatabase()
{
    openDb();
    leaveTypedRows();
    const QString other = draftPath();
    w.reset();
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

// Ten thousand pasted lines: one draft a moment later, every line in it.
void TestDrafts::aPasteIsOneWrite()
{
    openDb();
    openWindow();
    w->btnIncluir->click();
    QStringList lines;
    for (int i = 1; i <= 10000; ++i)
        lines << QStringLiteral("%1\t%2").arg(i, 5, 10, QLatin1Char('0')).arg(1 + i % 2);
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    key(Qt::Key_V, Qt::ControlModifier);
    QVERIFY(!QFile::exists(draftPath()));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(draftPath()), kDraftWait);
    const std::optional<TypedDraft> draft = TypedDraft::load(DmDados->Acesso->databaseName());
    QVERIFY(draft);
    QCOMPARE(draft->rows.size(), 10000);
    QCOMPARE(draft->rows.first(), (QStringList{"00001", "2", "SÃO JOÃO"}));
    QCOMPARE(draft->rows.last(), (QStringList{"10000", "1", "BOA VISTA"}));
}

// A program killed (SIGKILL) holding 200 typed rows: the next opening on the database offers
// them back, stores nothing until Salvar, and Salvar stores them all.
void TestDrafts::killedProgramRestarted()
{
    openDb();
    {
        OperatorProcess op({QStringLiteral("typed"), f->db.params().database, QStringLiteral("200")});
        QVERIFY2(op.waitForLine(QStringLiteral("typed")), qPrintable(op.lines().join(QLatin1Char('\n'))));
        op.process().kill();
        QVERIFY(op.finish());
        QCOMPARE(op.process().exitStatus(), QProcess::CrashExit);
    }
    openWindow();
    QCOMPARE(dialogs().confirmations.size(), 1);
    QVERIFY2(dialogs().confirmations[0].startsWith(QStringLiteral("Recuperar os 200 registros digitados em ")),
             qPrintable(dialogs().confirmations[0]));
    const QStringList rows = buffer();
    QCOMPARE(rows.size(), 200);
    QCOMPARE(rows.first(), QStringLiteral("001:1:BOA VISTA"));
    QCOMPARE(rows.last(), QStringLiteral("200:1:BOA VISTA"));
    QCOMPARE(animals(), QStringLiteral("<null>"));
    w->btnSalvar->click();
    QCOMPARE(f->scalar(QStringLiteral("select count(*) from animal where tag starting with '0';")), QStringLiteral("99"));
    QCOMPARE(f->scalar(QStringLiteral("select count(*) from animal;")), QStringLiteral("200"));
    QVERIFY(!QFile::exists(draftPath()));
}

QTEST_MAIN(TestDrafts)
#include "tst_drafts.moc"
