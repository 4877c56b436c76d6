// Farm names as an operator tells them apart: a name longer than the field is not cut unseen,
// and a new or renamed farm whose name another farm has but for case, accents or blanks is
// questioned before it is stored.
#include <QtTest>
#include <QClipboard>
#include <QToolButton>
#include <QScreen>
#include <QToolTip>

#include "DmFixture.h"
#include "Typing.h"
#include "data/FarmNames.h"
#include "ui/DBEdit.h"
#include "views/ViewFazenda.h"

class TestFarmNames : public QObject {
    Q_OBJECT

    std::unique_ptr<DmFixture> f;

    QString farms()
    {
        return f->scalar(QStringLiteral("select cast(list(id || ':' || nome, ', ') as varchar(2000)) "
                                        "from (select * from fazenda order by id);"));
    }

private slots:
    void init()
    {
        f = std::make_unique<DmFixture>();
        QVERIFY(f->isValid());
        f->isql(QStringLiteral("insert into fazenda values (1, 'FAZENDA SÃO JOÃO');"
                               "insert into fazenda values (2, 'BOA VISTA');"
                               "set generator gen_fazenda to 2;"));
    }
    void cleanup() { f.reset(); }

    void fold_data();
    void fold();
    void longNameIsNotCutUnseen_data();
    void longNameIsNotCutUnseen();
    void nearNamesAreQuestioned_data();
    void nearNamesAreQuestioned();
};

void TestFarmNames::fold_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folded");
    QTest::newRow("case and accents") << "Fazenda São João" << "fazenda sao joao";
    QTest::newRow("blanks") << "  FAZENDA \t SÃO   JOÃO  " << "fazenda sao joao";
    QTest::newRow("decomposed accents") << QStringLiteral("SA\u0303O") << "sao";
    QTest::newRow("cedilla") << "AÇUDE" << "acude";
    QTest::newRow("only blanks") << "   " << "";
}

void TestFarmNames::fold()
{
    QFETCH(QString, name);
    QFETCH(QString, folded);
    QCOMPARE(QString::fromStdString(farmnames::fold(name)), folded);
}

// 61 characters typed or pasted into the name: 60 are kept, the tip says why, 60 are stored.
void TestFarmNames::longNameIsNotCutUnseen_data()
{
    QTest::addColumn<bool>("paste");
    QTest::newRow("typed") << false;
    QTest::newRow("pasted") << true;
}

void TestFarmNames::longNameIsNotCutUnseen()
{
    QFETCH(bool, paste);
    TFrmFazenda w;
    QVERIFY(showActive(&w));
    w.btnIncluir->click();
    const QString name = QStringLiteral("FAZENDA ") + QString(52, QLatin1Char('X')) + QStringLiteral("Z");   // 61
    if (paste) {
        QGuiApplication::clipboard()->setText(name);
        QTest::keyClick(w.DBEdit2, Qt::Key_V, Qt::ControlModifier);
    } else {
        typeText(w.DBEdit2, name);
    }
    QCOMPARE(w.DBEdit2->text(), name.left(60));
    if (!qEnvironmentVariableIsEmpty("QUORVEL_TEST_SHOTS")) {
        QTest::qWait(300);   // the tip is its own window: the screen's picture holds it
        QGuiApplication::primaryScreen()->grabWindow(0).save(qEnvironmentVariable("QUORVEL_TEST_SHOTS")
                                                              + QStringLiteral("/entry-name-61.png"));
    }
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("No máximo 60 caracteres: o texto além disso não foi aceito."));
    QToolTip::hideText();
    w.btnSalvar->click();
    QVERIFY(f->dialogs.all.isEmpty());
    QCOMPARE(f->scalar(QStringLiteral("select char_length(nome) || ':' || nome from fazenda where id = 3;")),
             QStringLiteral("60:") + name.left(60));
}

// A new farm or a rename: what is typed, the answer given, the question asked (if any), the
// notice shown (if any), the farms stored afterwards and the mode the window is left in.
void TestFarmNames::nearNamesAreQuestioned_data()
{
    QTest::addColumn<int>("renaming");   // 0: a new farm; else the key of the farm renamed
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("mode");

    const QString both = QStringLiteral("1:FAZENDA SÃO JOÃO, 2:BOA VISTA");
    const QString ask = QStringLiteral("Já existe a fazenda FAZENDA SÃO JOÃO. Gravar mesmo assim?");
    QTest::newRow("new, no accents, Não") << 0 << "fazenda sao joao" << false << ask << "" << both << "edit";
    QTest::newRow("new, no accents, Sim") << 0 << "fazenda sao joao" << true << ask << ""
                                          << both + ", 3:FAZENDA SAO JOAO" << "browse";
    QTest::newRow("new, other blanks") << 0 << "FAZENDASÃO JOÃO" << false << "" << "" << both + ", 3:FAZENDASÃO JOÃO"
                                       << "browse";
    QTest::newRow("new, exactly equal: refused as ever") << 0 << "  fazenda   são joão " << true << ""
                                                         << "Já existe uma fazenda chamada: \"FAZENDA SÃO JOÃO\". O processo "
                                                            "será encerrado!"
                                                         << both << "browse";
    QTest::newRow("new, another name") << 0 << "são josé" << true << "" << "" << both + ", 3:SÃO JOSÉ" << "browse";
    QTest::newRow("rename to another's, Não") << 2 << "Fazenda São João" << false << ask << "" << both << "edit";
    QTest::newRow("rename to another's, Sim") << 2 << "FAZENDA SAO JOAO" << true << ask << ""
                                              << "1:FAZENDA SÃO JOÃO, 2:FAZENDA SAO JOAO" << "browse";
    QTest::newRow("rename keeping its name") << 1 << "FAZENDA SÃO JOÃO" << true << "" << "" << both << "browse";
}

void TestFarmNames::nearNamesAreQuestioned()
{
    QFETCH(int, renaming);
    QFETCH(QString, typed);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    QFETCH(QString, notice);
    QFETCH(QString, stored);
    QFETCH(QString, mode);

    TFrmFazenda w;
    QVERIFY(showActive(&w));
    if (renaming) {
        DmDados->cdsFazenda->setRecNo(renaming - 1);
        w.btnAlterar->click();
        w.DBEdit2->selectAll();
        QTest::keyClick(w.DBEdit2, Qt::Key_Backspace);
    } else {
        w.btnIncluir->click();
    }
    typeText(w.DBEdit2, typed);
    f->dialogs.answers.enqueue(yes);
    w.btnSalvar->click();
    QCOMPARE(f->dialogs.confirmations, question.isEmpty() ? QStringList{} : QStringList{question});
    QCOMPARE(f->dialogs.notices, notice.isEmpty() ? QStringList{} : QStringList{notice});
    QCOMPARE(farms(), stored);
    QCOMPARE(w.btnSalvar->isEnabled() ? QStringLiteral("edit") : QStringLiteral("browse"), mode);
    if (mode == QLatin1String("edit")) {
        // "Não": what was typed is still there, for another try.
        QCOMPARE(QApplication::focusWidget(), w.DBEdit2);
        QCOMPARE(DmDados->cdsFazendaNOME->asString(), typed.toUpper());
    }
}

QTEST_MAIN(TestFarmNames)
#include "tst_farm_names.moc"
