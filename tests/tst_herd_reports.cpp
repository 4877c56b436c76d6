// The herd on paper: the rows a list shows printed as shown (read back from the PDF), and
// the per-farm listings, whose counts and total agree with a GROUP BY, whose farms carry
// exactly their animals, and whose farm headings never stand alone at the foot of a page.
#include <QtTest>
#include <QLineEdit>
#include <QTemporaryDir>

#include "DmFixture.h"
#include "RunProgram.h"
#include "report/Document.h"
#include "reports/HerdReport.h"
#include "reports/ShownRows.h"
#include "ui/FindBar.h"
#include "ui/GridTools.h"
#include "views/ViewAnimal.h"

namespace {

// The rows of a select, each row's columns joined by ':'.
QStringList rowsOf(const TestDb& db, const QString& sql)
{
    std::unique_ptr<db::Connection> c = db.connect();
    db::Cursor cur = c->select(sql);
    QStringList rows;
    while (cur.fetch()) {
        QStringList cols;
        for (int i = 0; i < cur.row().columnCount(); ++i)
            cols << cur.row().asString(i).trimmed();
        rows << cols.join(QLatin1Char(':'));
    }
    return rows;
}

// A detail line of a page: the texts of its objects, by object name.
using Line = QMap<QString, QString>;

// The detail lines of a page, top to bottom, blank lines included.
QList<Line> detailLines(const report::Page& page, const QStringList& objects)
{
    QMap<int, Line> byTop;
    for (const report::PageItem& item : page.items)
        if (objects.contains(item.source))
            byTop[item.box.top][item.source] = item.text;
    return byTop.values();
}

// The same for every page.
QList<QList<Line>> detailLines(const report::Document& doc, const QStringList& objects)
{
    QList<QList<Line>> pages;
    for (int p = 0; p < doc.pageCount(); ++p)
        pages << detailLines(doc.page(p), objects);
    return pages;
}

int number(QString text)
{
    return text.remove(QLatin1Char('.')).section(QLatin1Char(' '), 0, 0).toInt();
}

} // namespace

class TestHerdReports : public QObject {
    Q_OBJECT

    std::unique_ptr<DmFixture> f;

    // Farms named A.. in name order (keys the other way round), with the given head counts.
    void addHerd(const QList<int>& sizes)
    {
        QString sql = QStringLiteral("set generator gen_fazenda to 100;");
        int animal = 0;
        for (int i = 0; i < sizes.size(); ++i) {
            const int key = 50 - i;
            sql += QStringLiteral("insert into fazenda values (%1, '%2 FAZENDA');").arg(key).arg(QChar(u'A' + i));
            for (int n = 0; n < sizes[i]; ++n, ++animal)
                sql += QStringLiteral("insert into animal values (%1, '%2', %3);").arg(animal + 1).arg(5000 + animal).arg(key);
        }
        sql += QStringLiteral("insert into fazenda values (99, 'SEM ANIMAIS');");
        f->isql(sql + QStringLiteral("set generator gen_animal to %1;").arg(animal));
    }

    // Page 1's lines by object, the footer's page count and bars apart: what the page says.
    static QStringList pageTexts(const report::Page& page)
    {
        QStringList texts;
        for (const report::PageItem& item : page.items)
            if (item.kind == report::PageItem::Kind::Text && !item.text.startsWith(QStringLiteral("Página ")))
                texts << QStringLiteral("%1@%2:%3").arg(item.source).arg(item.box.top).arg(item.text);
        return texts;
    }

    static int barsOn(const report::Page& page)
    {
        return int(std::count_if(page.items.begin(), page.items.end(), [](const report::PageItem& item) {
            return item.source == QLatin1String("ppDBBarCabecas") && item.box.width > 0;
        }));
    }

private slots:
    void init()
    {
        f = std::make_unique<DmFixture>();
        QVERIFY(f->isValid());
    }
    void cleanup() { f.reset(); }

    void printedSelectionIsTheRowsShown();
    void perFarmCountsAgreeWithAGroupBy();
    void headingNeverLastOnAPage();
    void summaryBarsToScale();
    void firstPageBeforeTheCount_data();
    void firstPageBeforeTheCount();
};

void TestHerdReports::printedSelectionIsTheRowsShown()
{
    addHerd({70, 30, 20});
    TFrmAnimal w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ui::DBGrid* grid = w.cxGrid1;
    ui::GridTools* tools = ui::GridTools::of(grid);
    tools->openFind();
    tools->findBar()->edit()->setText(QStringLiteral("50"));   // tags 5000-5099, and farm 50's animals
    grid->sortByColumn(1, Qt::DescendingOrder);
    QStringList shown;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        shown << grid->model()->index(r, 0).data().toString() + QLatin1Char(' ') + grid->model()->index(r, 1).data().toString();
    QCOMPARE(shown.size(), 100);

    ShownRowsReport report(*grid, ShownRowsReport::Table::Animal);
    QCOMPARE(report.selectionText(), QStringLiteral("Localizar: \"50\" — 100 de 120 animais — ordem: TAG decrescente"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("lista.pdf"));
    QVERIFY(report.printToPdf(pdf));
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QStringList printed;
    const QRegularExpression row(QStringLiteral("^\\s*(\\d+)\\s+(\\d+)\\s+\\d+\\s+\\S.*$"), QRegularExpression::MultilineOption);
    for (auto it = row.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        printed << m.captured(1) + QLatin1Char(' ') + m.captured(2);
    }
    QCOMPARE(printed, shown);
    QCOMPARE(text.count(QStringLiteral("Localizar: \"50\" — 100 de 120 animais")), 3);   // under each page's title
    QVERIFY(text.contains(QStringLiteral("Página 3 de 3")));
}

void TestHerdReports::perFarmCountsAgreeWithAGroupBy()
{
    addHerd({3, 41, 1, 17, 60});
    TFrmRelatoriosFazenda holder;

    // The summary: a line per farm with animals, in name order, then the total.
    const QStringList groupBy = rowsOf(f->db, QStringLiteral("select f.nome, count(*) from animal a join fazenda f on f.id = a.fazenda "
                                                             "group by f.nome order by f.nome"));
    const report::DocumentPtr summary = holder.ppRelResumoPorFazenda->generate();
    QStringList counted;
    QString total;
    for (const QList<Line>& page : detailLines(*summary, {"ppDBTextNome", "ppDBTextCabecas"}))
        for (const Line& l : page) {
            if (l.value("ppDBTextNome").startsWith(QLatin1String("Total")))
                total = l.value("ppDBTextCabecas");
            else if (!l.value("ppDBTextNome").isEmpty())
                counted << l.value("ppDBTextNome") + QLatin1Char(':') + QString::number(number(l.value("ppDBTextCabecas")));
        }
    QCOMPARE(counted, groupBy);
    QCOMPARE(total, QStringLiteral("122"));

    // The listing: under each farm's heading its animals, in key order, and its count.
    const report::DocumentPtr listing = holder.ppRelAnimaisPorFazenda->generate();
    QMap<QString, QStringList> animals;
    QMap<QString, int> counts;
    QString farm, end;
    for (const QList<Line>& page : detailLines(*listing, {"ppDBTextFazenda", "ppDBTextId", "ppDBTextResumo"}))
        for (const Line& l : page) {
            if (!l.value("ppDBTextFazenda").isEmpty())
                farm = l.value("ppDBTextFazenda");
            else if (!l.value("ppDBTextId").isEmpty())
                animals[farm] << l.value("ppDBTextId");
            else if (l.value("ppDBTextResumo").startsWith(QLatin1String("Total da fazenda: ")))
                counts[farm] = number(l.value("ppDBTextResumo").mid(18));
            else if (!l.value("ppDBTextResumo").isEmpty())
                end = l.value("ppDBTextResumo");
        }
    QCOMPARE(animals.size(), 5);
    for (const QString& heading : animals.keys()) {
        const QString key = heading.section(QStringLiteral("(Id "), 1).chopped(1);
        QCOMPARE(animals[heading], rowsOf(f->db, QStringLiteral("select id from animal where fazenda = %1 order by id").arg(key)));
        QCOMPARE(counts[heading], animals[heading].size());
    }
    QCOMPARE(end, QStringLiteral("Total: 122 animais em 5 fazendas"));
    QCOMPARE(QString::number(number(total)), f->scalar(QStringLiteral("select count(*) from animal;")));
}

void TestHerdReports::headingNeverLastOnAPage()
{
    // 38 lines a page: the first farm takes lines 0 to 35, a blank follows, and the second
    // farm's heading would fall on line 37, the last; then farms of every size after it.
    QList<int> sizes{34, 5};
    for (int n = 1; n <= 20; ++n)
        sizes << n;
    addHerd(sizes);
    TFrmRelatoriosFazenda holder;
    const report::DocumentPtr doc = holder.ppRelAnimaisPorFazenda->generate();
    QCOMPARE(doc->rowsPerPage(), 38);
    const QList<QList<Line>> pages = detailLines(*doc, {"ppDBTextFazenda", "ppDBTextId", "ppDBTextResumo"});
    QCOMPARE(pages.size(), doc->pageCount());
    QVERIFY(doc->pageCount() > 5);
    QCOMPARE(pages[1].first().value("ppDBTextFazenda"), QStringLiteral("B FAZENDA (Id 49)"));
    int headings = 0;
    for (const QList<Line>& page : pages) {
        for (int i = 0; i < page.size(); ++i)
            if (!page[i].value("ppDBTextFazenda").isEmpty()) {
                ++headings;
                QVERIFY2(i + 1 < page.size() && !page[i + 1].value("ppDBTextId").isEmpty(),
                         qPrintable(page[i].value("ppDBTextFazenda")));
            }
    }
    QCOMPARE(headings, sizes.size());
}

void TestHerdReports::summaryBarsToScale()
{
    addHerd({40, 10, 20});
    TFrmRelatoriosFazenda holder;
    const report::Page page = holder.ppRelResumoPorFazenda->generate()->page(0);
    QList<int> widths;
    for (const report::PageItem& item : page.items)
        if (item.source == QLatin1String("ppDBBarCabecas") && item.box.width > 0)
            widths << item.box.width;
    QCOMPARE(widths, (QList<int>{70000, 17500, 35000}));
}

void TestHerdReports::firstPageBeforeTheCount_data()
{
    QTest::addColumn<bool>("summary");
    QTest::addColumn<bool>("farmKey");
    QTest::newRow("listing") << false << true;
    QTest::newRow("summary") << true << true;
    QTest::newRow("listing, no farm key") << false << false;
    QTest::newRow("summary, no farm key") << true << false;
}

// Page 1 comes from the first farms in name order, read ahead and counted one by one; the
// whole count follows in the same snapshot and gives the same page 1, with its page count
// (and, in the summary, the bars). Where animals may stand on farms not stored (no farm key),
// only the whole count tells where they go, and it comes at once.
void TestHerdReports::firstPageBeforeTheCount()
{
    QFETCH(bool, summary);
    QFETCH(bool, farmKey);
    // 60 farms with 1 to 7 animals, farms without animals between them, and 3 animals
    // without a farm, which come first.
    QString sql = QStringLiteral("set generator gen_fazenda to 1000; set generator gen_animal to 1000;");
    int animal = 0;
    for (int i = 1; i <= 60; ++i) {
        sql += QStringLiteral("insert into fazenda values (%1, 'FAZENDA %2');").arg(200 - i).arg(i, 3, 10, QLatin1Char('0'));
        sql += QStringLiteral("insert into fazenda values (%1, 'FAZENDA %2 VAZIA');").arg(300 + i).arg(i, 3, 10, QLatin1Char('0'));
        for (int n = 0; n < i % 7 + 1; ++n)
            sql += QStringLiteral("insert into animal values (%1, 'T%1', %2);").arg(++animal).arg(200 - i);
    }
    for (int n = 0; n < 3; ++n)
        sql += QStringLiteral("insert into animal values (%1, 'T%1', null);").arg(++animal);
    if (!farmKey)
        sql += QStringLiteral("commit; alter table animal drop constraint fk_animal_fazenda; commit;"
                              "insert into animal values (%1, 'T%1', 777);").arg(++animal);
    f->isql(sql);
    // A write after the snapshot began is in neither the pages at hand nor the count.
    TFrmRelatoriosFazenda holder;
    report::Report* r = summary ? holder.ppRelResumoPorFazenda : holder.ppRelAnimaisPorFazenda;
    const report::DocumentPtr atHand = r->generateAtHand();
    const report::Page firstAtHand = atHand->page(0);   // as the preview paints it before the count
    f->isql(QStringLiteral("insert into animal values (5000, 'NOVO', 199); delete from animal where fazenda = 150;"));
    const report::DocumentPtr whole = r->completed();

    QCOMPARE(holder.source()->total(), qint64(animal));
    QCOMPARE(atHand->countPending(), farmKey);
    QVERIFY(!whole->countPending());
    if (farmKey) {
        QVERIFY(holder.source()->farms().size() == 61);   // all counted now
        QCOMPARE(atHand->pageCount(), 1);
        QVERIFY(whole->pageCount() > 1);
    }
    const QStringList first = pageTexts(firstAtHand);
    QCOMPARE(first, pageTexts(whole->page(0)));
    const QString heading = summary ? QStringLiteral("ppDBTextNome") : QStringLiteral("ppDBTextFazenda");
    const QList<Line> lines = detailLines(firstAtHand, {heading});
    QCOMPARE(lines[0].value(heading), QStringLiteral("(animais sem fazenda)"));
    if (!farmKey)
        QCOMPARE(lines[summary ? 1 : 6].value(heading), summary ? QStringLiteral("(fazenda 777 não cadastrada)")
                                                                 : QStringLiteral("(fazenda 777 não cadastrada) (Id 777)"));
    else
        QCOMPARE(lines[summary ? 1 : 6].value(heading), summary ? QStringLiteral("FAZENDA 001") : QStringLiteral("FAZENDA 001 (Id 199)"));
    if (summary) {
        QCOMPARE(barsOn(firstAtHand), farmKey ? 0 : 38);   // no scale until every farm is counted
        QCOMPARE(barsOn(whole->page(0)), 38);
    }
    const QString lastPage = QStringLiteral("Página %1 de %1").arg(whole->pageCount());
    bool described = false;
    for (const report::PageItem& item : whole->page(whole->pageCount() - 1).items)
        described = described || item.text == lastPage;
    QVERIFY(described);
}

QTEST_MAIN(TestHerdReports)
#include "tst_herd_reports.moc"
