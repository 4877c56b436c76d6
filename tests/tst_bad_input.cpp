// Bad input typed and pasted into every editor and batch-grid cell of the two registries:
// what the editor keeps, what the operator is told and what reaches the database, which
// must be either what was meant or nothing. Also: every value reaches SQL as a parameter.
#include <QtTest>
#include <QClipboard>
#include <QLineEdit>
#include <QToolButton>

#include "AnimalNotices.h"
#include "DmFixture.h"
#include "Typing.h"
#include "ui/DBEdit.h"
#include "ui/DBNumberEdit.h"
#include "views/ViewAnimal.h"
#include "views/ViewFazenda.h"

namespace {

using namespace notices;

const QString kOx = QStringLiteral("\U0001F402");        // 🐂, four bytes in UTF-8
const QString kCow = QStringLiteral("\U0001F404");       // 🐄
const QString kSmallLongI = QStringLiteral("\U00010428"); // a lower-case letter beyond 16 bits
const QString kLongI = QStringLiteral("\U00010400");      // and its upper case

// Key by key into whatever has the focus, as a keyboard would send it (QTest's key clicks
// know only ASCII): a character beyond 16 bits is one key with two UTF-16 units of text.
void typeKeys(const QString& text)
{
    const QList<uint> points = text.toUcs4();
    for (uint cp : points) {
        QWidget* target = QApplication::focusWidget();
        if (cp >= 0x20 && cp < 0x7f) {
            QTest::keyClick(target, char(cp));
            continue;
        }
        const char32_t c = cp;
        const QString t = QString::fromUcs4(&c, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, t);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, t);
        QApplication::sendEvent(target, &release);
    }
}

// Ctrl+V into whatever has the focus.
void paste(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
}

void enter(const QString& way, const QString& text)
{
    if (way == QLatin1String("typed"))
        typeKeys(text);
    else
        paste(text);
}

} // namespace

class TestBadInput : public QObject {
    Q_OBJECT

    std::unique_ptr<DmFixture> f;

private slots:
    void init()
    {
        f = std::make_unique<DmFixture>();
        QVERIFY(f->isValid());
    }
    void cleanup() { f.reset(); }

    void farmName_data();
    void farmName();
    void animalEditors_data();
    void animalEditors();
    void batchGridCells_data();
    void batchGridCells();
    void valuesReachSqlOnlyAsParameters();
};

// A new farm's name: shown and stored in upper case, at most 60 characters, no control
// characters, no half of a character; SQL-looking text is a name like any other.
void TestBadInput::farmName_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");

    const QString a59 = QString(59, QLatin1Char('a'));
    QTest::newRow("typed: SQL-looking") << "typed" << "x'); delete from fazenda; --" << "X'); DELETE FROM FAZENDA; --";
    QTest::newRow("typed: quote, percent, question mark") << "typed" << "d'avila 100% %1 ?" << "D'AVILA 100% %1 ?";
    QTest::newRow("typed: control characters") << "typed" << QStringLiteral("a\x01" "b\x7f" "c\x1b") << "ABC";
    QTest::newRow("typed: emoji and a letter beyond 16 bits") << "typed" << "boi " + kOx + " " + kSmallLongI
                                                              << "BOI " + kOx + " " + kLongI;
    QTest::newRow("typed: emoji past the limit") << "typed" << a59 + kOx << a59.toUpper();
    QTest::newRow("pasted: accented") << "pasted" << "são joão" << "SÃO JOÃO";
    QTest::newRow("pasted: 61 characters") << "pasted" << QString(61, QLatin1Char('b')) << QString(60, QLatin1Char('B'));
    QTest::newRow("pasted: emoji cut by the limit") << "pasted" << a59.left(58) + kOx + kOx << a59.left(58).toUpper() + kOx;
    QTest::newRow("pasted: line breaks, tabs, controls") << "pasted" << QStringLiteral("boa\tvista\r\nnova\x01") << "BOA VISTA NOVA";
    QTest::newRow("pasted: SQL-looking") << "pasted" << "' or '1'='1" << "' OR '1'='1";
    QTest::newRow("pasted: emoji") << "pasted" << kCow + " fazenda " + kOx << kCow + " FAZENDA " + kOx;
}

void TestBadInput::farmName()
{
    QFETCH(QString, way);
    QFETCH(QString, text);
    QFETCH(QString, stored);

    f->isql(QStringLiteral("insert into fazenda values (1, 'EXISTENTE'); set generator gen_fazenda to 1;"));
    TFrmFazenda w;
    QVERIFY(showActive(&w));
    w.btnIncluir->click();
    QCOMPARE(QApplication::focusWidget(), w.DBEdit2);
    enter(way, text);
    QCOMPARE(w.DBEdit2->text(), stored);
    w.btnSalvar->click();

    QVERIFY2(f->dialogs.all.isEmpty(), qPrintable(f->dialogs.all.join('|')));   // not a duplicate, no error
    QCOMPARE(DmDados->cdsFazendaNOME->asString(), stored);
    QCOMPARE(f->scalar(QStringLiteral("select nome from fazenda where id <> 1;")), stored);
    QCOMPARE(f->scalar(QStringLiteral("select count(*) || ':' || (select nome from fazenda where id = 1) from fazenda;")),
             QStringLiteral("2:EXISTENTE"));
}

// The tag and farm-key editors of the single save, on a stored animal (tag 5, farm 1):
// pasting over the whole value or typing into the emptied editor.
void TestBadInput::animalEditors_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");     // the editor's text before Salvar
    QTest::addColumn<QString>("stored");    // tag:farm of the animal afterwards
    QTest::addColumn<QStringList>("notices");

    const QStringList none;
    // Refused as a whole when pasted: the editor keeps the stored value.
    QTest::newRow("TAG pasted: digits") << "TAG" << "pasted" << "42" << "42" << "42:1" << none;
    QTest::newRow("TAG pasted: 15 digits") << "TAG" << "pasted" << "123456789012345" << "123456789012345" << "123456789012345:1" << none;
    QTest::newRow("TAG pasted: leading zeros") << "TAG" << "pasted" << "000123" << "000123" << "000123:1" << none;
    QTest::newRow("TAG typed: leading zeros") << "TAG" << "typed" << "076000000000123" << "076000000000123"
                                              << "076000000000123:1" << none;
    for (const char* bad : {"12a", "-5", "+5", "1,5", "1.5", " 42 ", "1234567890123456", "99999999999999999999",
                            "4\n2", "1; delete from animal", "1 or 1=1"})
        QTest::addRow("TAG pasted: %s", bad) << "TAG" << "pasted" << QString::fromUtf8(bad) << "5" << "5:1" << none;
    QTest::newRow("TAG pasted: emoji") << "TAG" << "pasted" << "4" + kOx << "5" << "5:1" << none;
    // Typed key by key: what is not a digit is refused key by key.
    QTest::newRow("TAG typed: spaces, controls, emoji") << "TAG" << "typed" << QStringLiteral(" 4\x01 ") + kOx + "2 " << "42" << "42:1" << none;
    QTest::newRow("TAG typed: SQL-looking") << "TAG" << "typed" << "1 or 1=1" << "111" << "111:1" << none;

    QTest::newRow("FAZENDA pasted: key") << "FAZENDA" << "pasted" << "2" << "2" << "5:2" << none;
    QTest::newRow("FAZENDA pasted: negative") << "FAZENDA" << "pasted" << "-2" << "-2" << "5:1" << QStringList{kNoFarm, kSingleIncomplete};
    QTest::newRow("FAZENDA pasted: largest key") << "FAZENDA" << "pasted" << "2147483647" << "2147483647" << "5:1"
                                                 << QStringList{kNoFarm, kSingleIncomplete};
    for (const char* bad : {"2147483648", "-2147483649", "99999999999", "2a", "1.0", " 2 ", "2\t", "2 or 1=1"})
        QTest::addRow("FAZENDA pasted: %s", bad) << "FAZENDA" << "pasted" << QString::fromUtf8(bad) << "1" << "5:1" << none;
    QTest::newRow("FAZENDA pasted: emoji") << "FAZENDA" << "pasted" << "2" + kOx << "1" << "5:1" << none;
    QTest::newRow("FAZENDA typed: spaces, emoji, SQL") << "FAZENDA" << "typed" << " 2" + kOx + "; drop table animal" << "2" << "5:2" << none;
}

void TestBadInput::animalEditors()
{
    QFETCH(QString, editor);
    QFETCH(QString, way);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    QFETCH(QStringList, notices);

    f->isql(QStringLiteral("insert into fazenda values (1, 'BOA VISTA'); insert into fazenda values (2, 'SÃO JOÃO');"
                           "insert into animal values (1, '5', 1);"));
    TFrmAnimal w;
    QVERIFY(showActive(&w));
    w.btnAlterar->click();
    ui::DBNumberEdit* target = editor == QLatin1String("TAG") ? w.DBEdit2 : w.DBEdit3;
    target->setFocus();
    target->selectAll();
    if (way == QLatin1String("typed"))
        QTest::keyClick(target, Qt::Key_Backspace);
    enter(way, text);
    QCOMPARE(target->text(), shown);
    w.btnSalvar->click();

    QCOMPARE(f->dialogs.notices, notices);
    QVERIFY2(f->dialogs.errors.isEmpty(), qPrintable(f->dialogs.errors.join('|')));
    QCOMPARE(f->scalar(QStringLiteral("select count(*) || ':' || max(tag) || ':' || max(fazenda) from animal;")),
             QStringLiteral("1:") + stored);
    // A refused save leaves the window in edit mode; a done one in browse mode.
    QCOMPARE(w.btnSalvar->isEnabled(), !notices.isEmpty());
}

// The batch grid's TAG and FAZENDA cells: typed (the first key opens the cell's editor) or
// pasted into the editor that F2 opens; the other cell of the row gets a good value.
void TestBadInput::batchGridCells_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");    // tag:farm of the stored animal, empty for none
    QTest::addColumn<QStringList>("notices");

    const QStringList saved{kSaved};
    const QStringList incomplete{kIncomplete};
    QTest::newRow("TAG pasted: digits") << 0 << "pasted" << "42" << "42:1" << saved;
    QTest::newRow("TAG pasted: 15 digits") << 0 << "pasted" << "123456789012345" << "123456789012345:1" << saved;
    for (const char* bad : {"4a", "-4", "4.0", " 4", "1234567890123456", "4\r\n", "1 or 1=1"})
        QTest::addRow("TAG pasted: %s", bad) << 0 << "pasted" << QString::fromUtf8(bad) << "" << incomplete;
    QTest::newRow("TAG pasted: emoji") << 0 << "pasted" << kOx + "4" << "" << incomplete;
    QTest::newRow("TAG typed: leading zeros") << 0 << "typed" << "007" << "007:1" << saved;
    QTest::newRow("TAG pasted: leading zeros") << 0 << "pasted" << "000123" << "000123:1" << saved;
    QTest::newRow("TAG typed: 15 digits from 0") << 0 << "typed" << "076000000000123" << "076000000000123:1" << saved;
    QTest::newRow("TAG typed: spaces, controls, emoji") << 0 << "typed" << QStringLiteral(" 4\x01") + kOx + " 2" << "42:1" << saved;
    QTest::newRow("TAG typed: SQL-looking") << 0 << "typed" << "1 or 1=1" << "111:1" << saved;

    QTest::newRow("FAZENDA pasted: key") << 1 << "pasted" << "2" << "100:2" << saved;
    QTest::newRow("FAZENDA pasted: negative") << 1 << "pasted" << "-1" << "" << QStringList{kNoFarm, kIncomplete};
    QTest::newRow("FAZENDA pasted: largest key") << 1 << "pasted" << "2147483647" << "" << QStringList{kNoFarm, kIncomplete};
    for (const char* bad : {"2147483648", "99999999999", "2a", "2,0", " 2", "2\n", "2; drop table animal"})
        QTest::addRow("FAZENDA pasted: %s", bad) << 1 << "pasted" << QString::fromUtf8(bad) << "" << incomplete;
    QTest::newRow("FAZENDA pasted: emoji") << 1 << "pasted" << "2" + kCow << "" << incomplete;
    QTest::newRow("FAZENDA typed: spaces, emoji, SQL") << 1 << "typed" << " 2" + kCow + "; drop table animal" << "100:2" << saved;
}

void TestBadInput::batchGridCells()
{
    QFETCH(int, column);
    QFETCH(QString, way);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(QStringList, notices);

    f->isql(QStringLiteral("insert into fazenda values (1, 'BOA VISTA'); insert into fazenda values (2, 'SÃO JOÃO');"));
    TFrmAnimal w;
    QVERIFY(showActive(&w));
    w.btnIncluir->click();
    QCOMPARE(QApplication::focusWidget(), w.cxGrid2);
    const auto cell = [&](const QString& value, bool bad) {
        if (!bad) {
            typeKeys(value);
            return;
        }
        if (way == QLatin1String("pasted"))
            QTest::keyClick(w.cxGrid2, Qt::Key_F2);   // opens the cell's editor
        enter(way, value);
    };
    cell(column == 0 ? text : QStringLiteral("100"), column == 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(w.cxGrid2->currentIndex().column(), 1);
    cell(column == 1 ? text : QStringLiteral("1"), column == 1);
    f->dialogs.clear();
    w.btnSalvar->click();   // takes the value still in the cell's editor

    QCOMPARE(f->dialogs.notices, notices);
    QVERIFY2(f->dialogs.errors.isEmpty(), qPrintable(f->dialogs.errors.join('|')));
    const QString list = f->scalar(QStringLiteral("select cast(list(tag || ':' || fazenda) as varchar(200)) from animal;"));
    QCOMPARE(list == QLatin1String("<null>") ? QString() : list, stored);
    QCOMPARE(DmDados->cdsAnimalTemp->RecordCount(), stored.isEmpty() ? 1 : 0);   // a refused batch is kept
}

// After saves of every kind with values shaped like SQL, no statement the application
// prepared holds a value: each one's text is fixed, with '?' where values go.
void TestBadInput::valuesReachSqlOnlyAsParameters()
{
    const QString name = QStringLiteral("Z'); DROP TABLE ANIMAL; --");
    f->isql(QStringLiteral("insert into fazenda values (1, 'BOA VISTA'); set generator gen_fazenda to 1;"));
    {
        TFrmFazenda w;
        QVERIFY(showActive(&w));
        w.btnIncluir->click();
        paste(name);
        w.btnSalvar->click();
        w.btnIncluir->click();
        paste(name);
        w.btnSalvar->click();   // refused as a duplicate: the name check ran with it
        QCOMPARE(f->dialogs.notices.size(), 1);
        QVERIFY(f->dialogs.notices[0].contains(name));
        DmDados->cdsFazenda->Last();   // the new farm, renamed and then deleted
        QCOMPARE(DmDados->cdsFazendaNOME->asString(), name);
        w.btnAlterar->click();
        w.DBEdit2->selectAll();
        paste(QStringLiteral("BOA VISTA' OR ''='"));
        w.btnSalvar->click();
        w.btnExcluir->click();
    }
    {
        TFrmAnimal w;
        QVERIFY(showActive(&w));
        w.btnIncluir->click();
        typeKeys(QStringLiteral("987654321"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        typeKeys(QStringLiteral("1"));
        w.btnSalvar->click();
        w.btnAlterar->click();
        w.DBEdit2->selectAll();
        paste(QStringLiteral("123454321"));
        w.btnSalvar->click();
    }
    QCOMPARE(f->dialogs.errors, QStringList());
    QCOMPARE(f->scalar(QStringLiteral("select count(*) || ':' || max(tag) from animal;")), QStringLiteral("1:123454321"));
    QCOMPARE(f->scalar(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name in ('FAZENDA', 'ANIMAL');")),
             QStringLiteral("2"));

    db::Cursor cur = DmDados->Acesso->select(QStringLiteral(
        "select cast(mon$sql_text as varchar(8000)) from mon$statements where mon$attachment_id = current_connection"));
    QStringList texts;
    while (cur.fetch())
        texts << cur.row().asString(0);
    cur.close();
    QVERIFY2(texts.size() >= 8, qPrintable(texts.join('\n')));
    for (const QString& t : texts) {
        if (t.contains(QLatin1String("mon$statements")))
            continue;
        for (const char* value : {"DROP", "''", "987654321", "123454321", "BOA VISTA", "= 1", "=1"})
            QVERIFY2(!t.contains(QLatin1String(value)), qPrintable(value + QStringLiteral(" in: ") + t));
    }
    QVERIFY2(texts.filter(QStringLiteral("where (nome = ?)")).size() == 1, qPrintable(texts.join('\n')));
    QVERIFY2(texts.filter(QStringLiteral("where id = ?")).size() == 1, qPrintable(texts.join('\n')));
}

QTEST_MAIN(TestBadInput)
#include "tst_bad_input.moc"
