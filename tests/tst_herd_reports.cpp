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

// The detail lines of every page, top to bottom, blank lines included.
QList<QList<Line>> detailLines(const report::Document& doc, const QStringList& objects)
{
    QList<QList<Line>> pages;
    for (int p = 0; p < doc.pageCount(); ++p) {
        QMap<int, Line> byTop;
        for (const report::PageItem& item : doc.page(p).items)
            if (objects.contains(item.source))
                byTop[item.box.top][item.source] = item.text;
        pages << byTop.values();
    }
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

QTEST_MAIN(TestHerdReports)
#include "tst_herd_reports.moc"
