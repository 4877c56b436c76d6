// The generic report engine: layout to page model (positions, pagination, system variables),
// the renderer, PDF and printer output, text search and the preview window, on a pipeline
// over a vector.
#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>

#include "PageItems.h"
#include "RunProgram.h"
#include "WhenModal.h"
#include "report/DBText.h"
#include "report/Label.h"
#include "report/Line.h"
#include "report/PageRenderer.h"
#include "report/PageView.h"
#include "report/Pipeline.h"
#include "report/PreviewDialog.h"
#include "report/PrintOutput.h"
#include "report/Report.h"
#include "report/SystemVariable.h"
#include "report/TextSearch.h"
#include "report/ThumbnailView.h"

using namespace report;

namespace {

// Rows "<n>" and "Item <n>" made on demand; counts the texts read.
class CountingPipeline : public Pipeline {
public:
    // `rows` is the row count handed back as it stands; the names and ids are computed in
    // `text()`, so a million rows cost no memory.
    explicit CountingPipeline(int rows) : m_rows(rows) {}
    int rowCount() const override { return m_rows; }
    int fieldIndex(const QString& name) const override
    {
        // An unknown name gives -1. `text()` below treats any field other than 0 as NAME, so the
        // index has to be checked before a text is asked for.
        return name == QLatin1String("ID") ? 0 : name == QLatin1String("NAME") ? 1 : -1;
    }
    QString text(int row, int field) const override
    {
        // `reads` counts calls and not distinct rows: one printed row of the listing costs two,
        // one for the id and one for the name. `rowCount()` leaves it alone, which lets a test
        // tell counting from reading.
        ++reads;
        return field == 0 ? QString::number(row + 1) : QStringLiteral("Item %1").arg(row + 1);
    }
    void open() override { ++opens; }
    // Mutable because `text()` is const in the interface.
    mutable qint64 reads = 0;
    int opens = 0;

private:
    int m_rows;
};

// The same rows, of which only the first `atHand` are known until rowCount() is asked.
class CountLaterPipeline : public CountingPipeline {
public:
    // `atHand` stands for rows already fetched while the total is still unknown. With 1000 and 100
    // the pipeline reports 100 rows until someone asks for the count, then 1000.
    CountLaterPipeline(int rows, int atHand) : CountingPipeline(rows), m_atHand(atHand) {}
    int rowCount() const override
    {
        // Asking for the count is what makes it known, so a stray `rowCount()` call anywhere in
        // the report code shows up as `counted` being true.
        counted = true;
        return CountingPipeline::rowCount();
    }
    bool rowCountAtHand() const override { return counted; }
    // Must not call `rowCount()` before the count is known, since the question itself would set
    // `counted` and spoil the test.
    int rowsAtHand() const override { return counted ? rowCount() : m_atHand; }
    mutable bool counted = false;

private:
    int m_atHand;
};

// Rows of the given ids and names.
class NamesPipeline : public Pipeline {
public:
    explicit NamesPipeline(QList<QPair<QString, QString>> rows) : m_rows(std::move(rows)) {}
    int rowCount() const override { return int(m_rows.size()); }
    int fieldIndex(const QString& name) const override
    {
        return name == QLatin1String("ID") ? 0 : name == QLatin1String("NAME") ? 1 : -1;
    }
    // The row is not checked against the list, so callers have to stay below `rowCount()`. A null
    // QString is a valid name and is handed on as it is.
    QString text(int row, int field) const override { return field == 0 ? m_rows[row].first : m_rows[row].second; }

private:
    QList<QPair<QString, QString>> m_rows;
};

// Band heights and positions like those of a simple listing: 38 rows of 6615 fit on an A4 page.
constexpr Microns kHeader = 20638, kDetail = 6615, kFooter = 8996, kMargin = 6350;
// From the heights above: 297000 less two margins of 6350, the header of 20638 and the footer of
// 8996 leaves 254666, and 254666 / 6615 is 38.5, so 38 whole rows. Changing a height or the margin
// means working this out again, as the page counts in the tests rest on it.
constexpr int kRowsPerPage = 38;

// The report the tests share: title, date and rule in the header, id and name in the detail band,
// page number in the footer. Items with an object name are found on a page by that name; the date,
// the rule and the footer's frame have none and are found by position or kind. The pointers refer
// to objects inside `report`.
struct Listing {
    Report report;
    Label* title;
    SystemVariable* date;
    Line* rule;
    DBText* id;
    DBText* name;
    SystemVariable* pages;

    // The pipeline is borrowed. The tests declare it before the Listing so that it is destroyed
    // after it, and it must also stay alive while pages are fetched from a generated document,
    // because rows are read at that moment.
    explicit Listing(Pipeline* pipeline)
    {
        report.setDataPipeline(pipeline);
        const FontSpec bold10{QStringLiteral("Arial"), 10, true};
        // The bands get the report as parent and the items below get their band, so nothing is
        // deleted by hand here. An item's box is relative to its band.
        auto* header = new Band(Band::Kind::PageHeader, &report);
        header->setHeight(kHeader);
        auto* detail = new Band(Band::Kind::Detail, &report);
        detail->setHeight(kDetail);
        auto* footer = new Band(Band::Kind::PageFooter, &report);
        footer->setHeight(kFooter);
        // Adds an item of kind Frame around the footer, looked up by that kind in
        // `itemsAtTheirPositions()`.
        footer->setFramed(true);

        title = new Label(header);
        title->setObjectName(QStringLiteral("title"));
        title->setCaption(QStringLiteral("Relatório - Itens"));
        title->setFont({QStringLiteral("Arial"), 16, true});
        title->setAlignment(Qt::AlignHCenter);
        title->setBox({66411, 2910, 54768, 6350});
        // No variable type is set: the default prints the current date.
        date = new SystemVariable(header);
        date->setFont(bold10);
        date->setAlignment(Qt::AlignRight);
        date->setBox({179652, 1058, 16934, 4234});
        rule = new Line(header);
        rule->setBox({529, 10055, 196322, 1323});
        // A data text has a pipeline and field of its own, besides the pipeline that drives the
        // report's rows.
        id = new DBText(detail);
        id->setObjectName(QStringLiteral("id"));
        id->setDataPipeline(pipeline);
        id->setDataField(QStringLiteral("ID"));
        id->setFont(bold10);
        id->setBox({7938, 1058, 14817, 4234});
        name = new DBText(detail);
        name->setObjectName(QStringLiteral("name"));
        name->setDataPipeline(pipeline);
        name->setDataField(QStringLiteral("NAME"));
        name->setFont(bold10);
        name->setBox({30956, 1058, 60854, 4234});
        pages = new SystemVariable(footer);
        pages->setObjectName(QStringLiteral("pages"));
        // Gives "Página 1 de 3". It depends on the total number of pages, so it reads "de …" while
        // the count is pending.
        pages->setVarType(SystemVariable::Type::PageSetDescription);
        pages->setFont(bold10);
        pages->setAlignment(Qt::AlignRight);
        pages->setBox({84138, 3175, 18785, 4233});
    }
};

// Texts of all items with the given source, in the order the page holds them, so a detail item
// yields one entry per row. Empty texts are kept and no match gives an empty list, which makes the
// size usable as a row count.
QStringList textsOf(const Page& page, const QString& source)
{
    QStringList out;
    for (const PageItem& item : page.items)
        if (item.source == source)
            out << item.text;
    return out;
}

} // namespace

// Qt Test runs the private slots in the order of declaration, and a slot ending in `_data`
// supplies the rows for the slot of the same name without the ending. Each test builds its own
// pipeline and Listing, so the counters start at zero; what they share is the temporary folder.
class TestReportEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure here skips the whole suite, which is clearer than every PDF check failing on
        // empty output. pdfinfo, used as well, comes in the same package.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "poppler-utils missing");
    }

    void itemsAtTheirPositions()
    {
        CountingPipeline data(3);
        Listing l(&data);
        const DocumentPtr doc = l.report.generate();
        QCOMPARE(data.opens, 1);
        QCOMPARE(doc->pageCount(), 1);
        const Page page = doc->page(0);

        const PageItem* title = itemFrom(page, QStringLiteral("title"));
        QVERIFY(title);
        // Page items carry sheet coordinates: margin plus band position plus the item's own box.
        // The header starts at the margin, so the title lies at 72761, 9260.
        QCOMPARE(title->box, (Box{kMargin + 66411, kMargin + 2910, 54768, 6350}));
        QCOMPARE(title->text, QStringLiteral("Relatório - Itens"));
        QCOMPARE(title->font, (FontSpec{QStringLiteral("Arial"), 16, true}));
        QCOMPARE(title->alignment, Qt::AlignHCenter);
        QVERIFY(!title->clip);   // a label grows to its text

        // The detail band repeats one band height lower per row; data texts keep their width.
        for (int row = 0; row < 3; ++row) {
            const PageItem* name = itemFrom(page, QStringLiteral("name"), row);
            QVERIFY(name);
            // The third row (row 2) has its name at 6350 + 20638 + 2 * 6615 + 1058 = 41276 from
            // the top of the sheet.
            QCOMPARE(name->box, (Box{kMargin + 30956, kMargin + kHeader + row * kDetail + 1058, 60854, 4234}));
            QCOMPARE(name->text, QStringLiteral("Item %1").arg(row + 1));
            QCOMPARE(name->alignment, Qt::AlignLeft);
            QVERIFY(name->clip);
        }

        // The footer sits at the bottom of the page, framed across the printable width.
        const Microns footerTop = 297000 - kMargin - kFooter;
        auto frame = std::find_if(page.items.begin(), page.items.end(),
                                  [](const PageItem& i) { return i.kind == PageItem::Kind::Frame; });
        QVERIFY(frame != page.items.end());
        // The printable width of 197300 is the 210000 of A4 less both margins.
        QCOMPARE(frame->box, (Box{kMargin, footerTop, 197300, kFooter}));
        const PageItem* pages = itemFrom(page, QStringLiteral("pages"));
        QCOMPARE(pages->box.top, footerTop + 3175);
        QCOMPARE(pages->text, QStringLiteral("Página 1 de 1"));
        QCOMPARE(pages->alignment, Qt::AlignRight);

        auto rule = std::find_if(page.items.begin(), page.items.end(),
                                 [](const PageItem& i) { return i.kind == PageItem::Kind::Rule; });
        QVERIFY(rule != page.items.end());
        QCOMPARE(rule->box, (Box{kMargin + 529, kMargin + 10055, 196322, 1323}));
        QCOMPARE(rule->weight, 1.5);

        // The date has no object name, so its left edge identifies it; no other text of the
        // listing starts there.
        auto date = std::find_if(page.items.begin(), page.items.end(), [](const PageItem& i) {
            return i.kind == PageItem::Kind::Text && i.box.left == kMargin + 179652;
        });
        QVERIFY(date != page.items.end());
        QCOMPARE(date->text, QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    }

    // The row counts sit on both sides of the page limit: 38 rows fill one page and the 39th opens
    // a second. With 1000 rows, 26 pages take 988 and the 27th holds the remaining 12.
    void pagination_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        QTest::newRow("one row") << 1 << 1;
        QTest::newRow("a full page") << kRowsPerPage << 1;
        QTest::newRow("one over") << kRowsPerPage + 1 << 2;
        QTest::newRow("three full pages") << 3 * kRowsPerPage << 3;
        QTest::newRow("many") << 1000 << 27;
    }
    void pagination()
    {
        QFETCH(int, rows);
        QFETCH(int, pages);
        CountingPipeline data(rows);
        Listing l(&data);
        const DocumentPtr doc = l.report.generate();
        QCOMPARE(doc->pageCount(), pages);
        // Rows seen on the pages so far. It gives the id expected first on the next page, and at
        // the end shows that no row was lost at a page break.
        int printed = 0;
        for (int p = 0; p < pages; ++p) {
            const Page page = doc->page(p);
            QVERIFY2(itemFrom(page, QStringLiteral("title")), "the header repeats on every page");
            QCOMPARE(textsOf(page, QStringLiteral("pages")),
                     QStringList{QStringLiteral("Página %1 de %2").arg(p + 1).arg(pages)});
            const QStringList ids = textsOf(page, QStringLiteral("id"));
            // Every page but the last must be full. For 39 rows the first page has min(38, 39) =
            // 38 and the second min(38, 1) = 1.
            QCOMPARE(ids.size(), std::min(kRowsPerPage, rows - printed));
            QCOMPARE(ids.first(), QString::number(printed + 1));   // rows in order, none skipped
            printed += int(ids.size());
        }
        QCOMPARE(printed, rows);
    }

    // A data text longer than its box runs on into the empty space after it, to the next
    // object or the band's edge, and is cut there at a whole character with "…".
    void longTextRunsOnAndIsCutWithAnEllipsis()
    {
        const QString medium = QStringLiteral("NOME MÉDIO QUE PASSA DA CAIXA MAS CABE NA LINHA");
        const QString longName = QStringLiteral("AGROPECUÁRIA SÃO JOSÉ DOS CAMPOS ").repeated(4).trimmed();
        const QString longId = QStringLiteral("123456789012345678901234567890");
        // Three cases in one document: a name inside its box, one that leaves the box but fits the
        // line, and a row where both id and name are too long and have to be cut.
        NamesPipeline data({{QStringLiteral("1"), QStringLiteral("CURTO")}, {QStringLiteral("2"), medium},
                            {longId, longName}});
        Listing l(&data);
        const DocumentPtr doc = l.report.generate();
        const Page page = doc->page(0);
        // `room` is the empty width to the right of a box. The name's box ends at 91810 of 197300,
        // leaving 105490; the id's ends at 22755 and the name starts at 30956, leaving 8201. The
        // title is a label, which is not clipped, and has none.
        QCOMPARE(itemFrom(page, QStringLiteral("name"))->room, 197300 - (30956 + 60854));   // to the band's edge
        QCOMPARE(itemFrom(page, QStringLiteral("id"))->room, 30956 - (7938 + 14817));       // to the name
        QCOMPARE(itemFrom(page, QStringLiteral("title"))->room, 0);

        const QString pdf = QDir(m_dir.path()).filePath(QStringLiteral("long.pdf"));
        QVERIFY(writePdf(*doc, pdf));
        // `-layout` keeps a row's id and name on one output line, which the patterns below need;
        // `-` sends the text to standard output.
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\b1\\s+CURTO\\s*\\n"))), qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\b2\\s+%1\\s*\\n").arg(medium))), qPrintable(text));
        // Captures what was printed before each ellipsis in the third row. Both captures must be
        // beginnings of the stored texts, so a cut may drop the end but change nothing before it.
        const QRegularExpressionMatch cut
            = QRegularExpression(QStringLiteral("(\\d+)…\\s+(\\S[^\\n]*)…\\s*\\n")).match(text);
        QVERIFY2(cut.hasMatch(), qPrintable(text));
        QVERIFY(longId.startsWith(cut.captured(1)));
        QVERIFY(longName.startsWith(cut.captured(2)));
        QVERIFY2(cut.captured(2).size() > 50, qPrintable(cut.captured(2)));   // most of the line, not the box

        // Where the words lie: the cut id ends before the name begins, the cut name before the
        // band's edge (points from the sheet's left edge).
        const QString boxes = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        // Box coordinates are in microns, 25400 to the inch, and pdftotext reports points, 72 to
        // the inch. The band's edge at 203650 becomes about 577.3 points and the name's left edge
        // at 37306 about 105.7.
        const auto toPoints = [](Microns m) { return m * 72.0 / 25400; };
        QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
        int ellipses = 0;
        for (const QRegularExpressionMatch& w : word.globalMatch(boxes)) {
            const double right = w.captured(2).toDouble();
            // Holds for every word of the page; the half point allows for rounding in the PDF.
            QVERIFY2(right <= toPoints(kMargin + 197300) + 0.5, qPrintable(w.captured(0)));
            if (w.captured(3).startsWith(QLatin1String("1234"))) {
                QVERIFY2(right <= toPoints(kMargin + 30956) + 0.5, qPrintable(w.captured(0)));
                ++ellipses;
            } else if (w.captured(3).endsWith(QStringLiteral("…"))) {
                // A cut name must also come within 10 points of the edge, otherwise a text cut at
                // its box would pass.
                QVERIFY2(right > toPoints(kMargin + 197300) - 10, qPrintable(w.captured(0)));
                ++ellipses;
            }
        }
        // Guards the loop itself: had the pattern matched no words, none of the checks inside
        // would have run.
        QCOMPARE(ellipses, 2);
    }

    void noDataGivesOneBlankPage()
    {
        CountingPipeline data(0);
        Listing l(&data);
        const DocumentPtr doc = l.report.generate();
        QCOMPARE(doc->pageCount(), 1);
        // Not even the header and footer are printed, yet the document keeps one page, so that a
        // PDF or a preview has something to show.
        QVERIFY(doc->page(0).items.empty());

        const QString pdf = QDir(m_dir.path()).filePath(QStringLiteral("empty.pdf"));
        QVERIFY(writePdf(*doc, pdf));
        QVERIFY(run(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
        QCOMPARE(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).trimmed(), QString());
    }

    // The texts of a page's items share one block, yet each behaves as a string of its own:
    // it outlives the page, ends in a null, and changing one changes no other.
    void pageTextsStandOnTheirOwn()
    {
        // The null name in the middle tests a text of length zero lying between two others.
        NamesPipeline data({{QStringLiteral("1"), QStringLiteral("Mimosa")},
                            {QStringLiteral("2"), QString()},
                            {QStringLiteral("3"), QStringLiteral("Estrela D'Alva")}});
        Listing l(&data);
        QStringList names;
        QString first;
        {
            // The document is gone at the end of this statement and the page at the closing brace,
            // so the comparisons afterwards read strings whose page no longer exists.
            const Page page = l.report.generate()->page(0);
            names = textsOf(page, QStringLiteral("name"));
            first = names.front();
        }
        QCOMPARE(names, (QStringList{QStringLiteral("Mimosa"), QString(), QStringLiteral("Estrela D'Alva")}));
        for (const QString& name : names)
            QCOMPARE(name.isEmpty() ? 0 : name.utf16()[name.size()], ushort(0));

        // Longer than the space up to the next text: written in place it would run over the names
        // that follow. The change of the first letter then shows whether `names` still shares its
        // characters with `first`.
        first.append(QStringLiteral(" e mais um texto que não cabe no lugar do seguinte"));
        first[0] = QLatin1Char('N');
        QCOMPARE(names, (QStringList{QStringLiteral("Mimosa"), QString(), QStringLiteral("Estrela D'Alva")}));
        QCOMPARE(first, QStringLiteral("Nimosa e mais um texto que não cabe no lugar do seguinte"));
    }

    // Counting pages must not read rows, and a page reads only its own rows: this is what
    // lets a million-row report open at once.
    void paginationReadsNoRow()
    {
        CountingPipeline data(1000000);
        Listing l(&data);
        const DocumentPtr doc = l.report.generate();
        // Division rounded up: 26315 full pages hold 999970 rows, and the last 30 make page 26316.
        QCOMPARE(doc->pageCount(), (1000000 + kRowsPerPage - 1) / kRowsPerPage);
        QCOMPARE(data.reads, 0);
        const Page last = doc->page(doc->pageCount() - 1);
        // Fetching the last page reads its 30 rows with two texts each, 60 in all. Reading the
        // page in full or going through the pages before it would exceed that.
        QCOMPARE(data.reads, qint64(2 * (1000000 % kRowsPerPage)));
        QCOMPARE(textsOf(last, QStringLiteral("id")).last(), QStringLiteral("1000000"));
    }

    void pdfHasThePagesAndTextsInOrder()
    {
        CountingPipeline data(100);
        Listing l(&data);
        const QString pdf = QDir(m_dir.path()).filePath(QStringLiteral("listing.pdf"));
        QVERIFY(l.report.printToPdf(pdf));

        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))), qPrintable(info));
        QVERIFY2(info.contains(QLatin1String("(A4)")), qPrintable(info));
        // No document name was set, so the title is the default one.
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Report\\n"))));

        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // pdftotext ends each page with a form feed. The empty part after the last one is skipped,
        // otherwise there would be four.
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 3);
        int row = 1;
        for (int p = 0; p < 3; ++p) {
            // `at` moves forward through the page and each search starts from the previous match,
            // so finding everything also proves the order: title, rows, page number. `row` runs on
            // across the pages.
            qsizetype at = pages[p].indexOf(QStringLiteral("Relatório - Itens"));
            QVERIFY2(at >= 0, qPrintable(pages[p]));
            // 100 rows fall into 38, 38 and 24.
            for (int n = 0; n < (p < 2 ? kRowsPerPage : 100 - 2 * kRowsPerPage); ++n, ++row) {
                const qsizetype next = pages[p].indexOf(
                    QRegularExpression(QStringLiteral("\\b%1\\s+Item %1\\b").arg(row)), at);
                QVERIFY2(next > at, qPrintable(QStringLiteral("row %1 on page %2").arg(row).arg(p + 1)));
                at = next;
            }
            QVERIFY(pages[p].indexOf(QStringLiteral("Página %1 de 3").arg(p + 1), at) > at);
        }
    }

    void pdfToAnUnwritablePathFails()
    {
        CountingPipeline data(1);
        Listing l(&data);
        // The folder does not exist, so the file cannot be created; the failure has to come back
        // as false.
        QVERIFY(!l.report.printToPdf(QStringLiteral("/nonexistent-folder/x.pdf")));
    }

    // Rules are drawn from the top edge of their box down, 1.5 pt thick; text stays out of
    // the margins of a data text's box but a label's text may leave its box.
    void ruleIsDrawnAlongTheTopEdge()
    {
        CountingPipeline data(1);
        Listing l(&data);
        const DocumentPtr doc = l.report.generate();
        // 288 dpi: 1.5 pt is 6 pixels.
        QImage image(2381, 3368, QImage::Format_RGB32);
        image.setDotsPerMeterX(11339);
        image.setDotsPerMeterY(11339);
        image.fill(Qt::white);
        QPainter painter(&image);
        PageRenderer(doc->pageSetup(), QRectF(0, 0, 2381, 3368)).paint(painter, doc->page(0));
        painter.end();

        const double perMicron = 2381.0 / 210000;
        // A column 100 mm into the rule, well away from its ends.
        const int x = int((kMargin + 529 + 100000) * perMicron);
        // The rule's top edge falls at about pixel 186.0. Rounding up gives 187, the first row
        // sure to be fully covered, and five rows from there stay inside the six pixels of
        // thickness. The white checks keep two rows above and eight below, clear of the blended
        // edges.
        const int top = int(std::ceil((kMargin + 10055) * perMicron));
        QCOMPARE(QColor(image.pixel(x, top - 2)), QColor(Qt::white));
        for (int y = top; y < top + 5; ++y)
            QCOMPARE(QColor(image.pixel(x, y)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(x, top + 8)), QColor(Qt::white));
    }

    void printerIsSetUpForTheReport()
    {
        CountingPipeline data(50);
        Listing l(&data);
        const DocumentPtr doc = l.report.generate();
        const QString file = QDir(m_dir.path()).filePath(QStringLiteral("printed.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        QCOMPARE(printer.printerName(), QPrinterInfo::defaultPrinterName());
        // A file name ending in .pdf makes QPrinter write a PDF, so the test needs no real
        // printer.
        printer.setOutputFileName(file);   // "Print to file"
        setUpPrinter(*doc, printer);
        QCOMPARE(printer.docName(), QStringLiteral("Report"));
        QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A4);
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
        // The first and last page count from zero. 50 rows make two pages, and 1, 1 prints the
        // second alone, hence one page in the file with "Página 2 de 2" on it.
        QVERIFY(printPages(*doc, printer, 1, 1));
        QVERIFY(run(QStringLiteral("pdfinfo"), {file}).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
        QVERIFY(run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).contains(QStringLiteral("Página 2 de 2")));
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QList<int>>("pages");   // pages of the successive hits, from page 1
        // "Item 7" is in row 7 (page 1), rows 70..76 (page 2) and 77..79 (page 3); "item 99"
        // once, on page 3.
        QTest::newRow("forward, ignoring case") << "item 99" << 0 << QList<int>{2, 2};
        // The last entry is the wrap: after the hit in row 79 the search starts over and returns
        // to row 7.
        QTest::newRow("forward through pages, wraps") << "Item 7" << 0 << QList<int>{0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 0};
        // Starts at the end of page 1, finds row 7 there, then wraps to rows 79, 78 and 77 and
        // goes on to row 76 on page 2.
        QTest::newRow("backward wraps to the end") << "Item 7" << 1 << QList<int>{0, 2, 2, 2, 1};
        QTest::newRow("page footer") << "de 3" << 0 << QList<int>{0, 1, 2, 0};
        // A search without a hit reports page -1.
        QTest::newRow("absent") << "nada" << 0 << QList<int>{-1};
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(int, direction);
        QFETCH(QList<int>, pages);
        CountingPipeline data(100);
        Listing l(&data);
        const DocumentPtr doc = l.report.generate();
        const auto dir = direction == 0 ? SearchDirection::Forward : SearchDirection::Backward;
        // Each direction starts at the edge of the first page that leaves the whole page ahead of
        // it.
        TextPosition from = dir == SearchDirection::Forward ? TextPosition::pageStart(0) : TextPosition::pageEnd(0);
        for (int expected : pages) {
            const SearchHit hit = findText(*doc, text, from, dir);
            QCOMPARE(hit.at.page, expected);
            if (!hit.found())
                break;
            const Page page = doc->page(hit.at.page);
            const PageItem& item = page.items[size_t(hit.at.item)];
            // Position and length refer to the item's own text, so cutting that piece out must
            // give the sought text apart from case.
            QCOMPARE(item.text.mid(hit.at.start, hit.length).toLower(), text.toLower());
            // The next search continues from the hit itself and must step past it. "item 99",
            // which occurs once, comes up again only after a full turn.
            from = hit.at;
        }
    }

    void searchIgnoresCaseAndAccents_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("sought");
        QTest::addColumn<QString>("match");   // empty: none
        QTest::newRow("accents in the text") << "FAZENDA SÃO JOÃO" << "sao joao" << "SÃO JOÃO";
        QTest::newRow("accents in the search") << "Jose Maria" << "JOSÉ" << "Jose";
        QTest::newRow("cedilla") << "CONCEIÇÃO" << "conceicao" << "CONCEIÇÃO";
        QTest::newRow("inside a word") << "AGROPECUÁRIA" << "uaria" << "UÁRIA";
        // The stored name holds the tilde as a character of its own, so the match is five
        // characters long for a sought text of four. The length of a hit has to be counted in the
        // stored text.
        QTest::newRow("decomposed text") << QStringLiteral("JOA\u0303O") << "joão" << QStringLiteral("JOA\u0303O");
        QTest::newRow("other letters stay apart") << "SÃO JOÃO" << "sao joana" << "";
        // Without its accent nothing is left to look for, and that must count as no hit, not as a
        // match everywhere.
        QTest::newRow("only an accent") << "SÃO" << QStringLiteral("\u0303") << "";
    }
    void searchIgnoresCaseAndAccents()
    {
        QFETCH(QString, stored);
        QFETCH(QString, sought);
        QFETCH(QString, match);
        // The text lies in the second row, so a hit has to name the right item and not just the
        // first.
        NamesPipeline data({{QStringLiteral("1"), QStringLiteral("OUTRA")}, {QStringLiteral("2"), stored}});
        Listing l(&data);
        const DocumentPtr doc = l.report.generate();
        const SearchHit hit = findText(*doc, sought, TextPosition::pageStart(0), SearchDirection::Forward);
        QCOMPARE(hit.found(), !match.isEmpty());
        if (hit.found()) {
            const Page page = doc->page(hit.at.page);
            QCOMPARE(page.items[size_t(hit.at.item)].text.mid(hit.at.start, hit.length), match);
        }
    }

    // "Print to file" proposes the report's name in the documents folder; the status line
    // says where the PDF went, or that it could not be written.
    void printToFileFromThePreview_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("written") << true;
        QTest::newRow("unwritable") << false;
    }
    void printToFileFromThePreview()
    {
        QFETCH(bool, writable);
        CountingPipeline data(50);
        Listing l(&data);
        l.report.setDocumentName(QStringLiteral("Relatório - Itens"));
        PreviewDialog preview(l.report.generate(), l.report.previewSettings());
        preview.show();
        const QString file = writable ? QDir(m_dir.path()).filePath(QStringLiteral("impresso.pdf"))
                                      : QStringLiteral("/nonexistent-folder/impresso.pdf");
        QString proposed;
        // `print()` returns after its dialog has closed, so the handler that fills in the dialog
        // must exist before the call.
        WhenModal<QPrintDialog> printDialog([&](QPrintDialog& dialog) {
            // The file name field belongs to Qt's own print dialog and is found by its object
            // name. If it is missing, `proposed` stays empty and the comparison below fails.
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
            if (name) {
                proposed = name->text();
                name->setText(file);
            }
            dialog.accept();
        });
        preview.print();

        // Where the documents folder does not exist, as on a bare test machine, the home folder is
        // expected instead.
        QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!QFileInfo(documents).isDir())
            documents = QDir::homePath();
        QCOMPARE(proposed, QDir(documents).filePath(QStringLiteral("Relatório - Itens.pdf")));
        QStringList said;
        // The status line is one of the preview's labels; all their texts are collected so that
        // the test does not depend on which one.
        for (const QLabel* label : preview.findChildren<QLabel*>())
            said << label->text();
        if (writable) {
            QVERIFY2(said.contains(QStringLiteral("PDF gravado em %1.").arg(file)), qPrintable(said.join(u'|')));
            const QString info = run(QStringLiteral("pdfinfo"), {file});
            QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Relatório - Itens\\n"))), qPrintable(info));
            QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
        } else {
            QVERIFY2(said.contains(QStringLiteral("Não foi possível gravar o PDF em %1.").arg(file)),
                     qPrintable(said.join(u'|')));
        }
    }

    // A PDF stopped after a few pages leaves nothing under its name (an older file there stays
    // as it was); left to finish, it replaces that file with every page. Pages past the stop
    // are all it takes: the writer does the same for ten as for thousands.
    void longPdfIsWholeOrNotThere_data()
    {
        QTest::addColumn<bool>("older");
        QTest::newRow("new file") << false;
        QTest::newRow("older file there") << true;
    }
    void longPdfIsWholeOrNotThere()
    {
        QFETCH(bool, older);
        const int pages = 10;
        CountingPipeline data(pages * kRowsPerPage);
        Listing l(&data);
        const DocumentPtr doc = l.report.generate();
        // A folder of its own for each run, because the test compares the complete list of files
        // in it.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("longo.pdf"));
        if (older) {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("older");
        }
        // Hidden files are listed too, so a temporary file left under a name with a leading dot
        // would be noticed.
        const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

        int calls = 0;
        // The callback gets the pages done and the total, and returning false stops the writer.
        // Pages 1 and 2 let it go on and page 3 stops it, which makes three calls; a wrong total
        // would stop it at the first.
        QCOMPARE(writePdf(*doc, pdf, [&](int done, int total) {
                     ++calls;
                     return done < 3 && total == pages;
                 }), OutputStatus::Stopped);
        QCOMPARE(calls, 3);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
        if (older) {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("older"));
        }

        int last = 0;
        QCOMPARE(writePdf(*doc, pdf, [&](int done, int) { last = done; return true; }), OutputStatus::Done);
        QCOMPARE(last, pages);
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))), qPrintable(info));
        // A single file remains: the finished PDF has taken the older one's place, with nothing
        // beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("longo.pdf")});
    }

    // Printing thousands of pages from the preview: a progress dialog over it with the page
    // and Cancelar, the busy cursor meanwhile; Cancelar stops the PDF, leaves no file under
    // the chosen name and says so in the status line, not in a message box.
    void cancellingALongPrintFromThePreview()
    {
        CountingPipeline data(3000 * kRowsPerPage);
        Listing l(&data);
        l.report.setDocumentName(QStringLiteral("Relatório - Itens"));
        PreviewDialog preview(l.report.generate(), l.report.previewSettings());
        preview.show();
        const QString file = QDir(m_dir.path()).filePath(QStringLiteral("cancelado.pdf"));
        // The starting values differ from the ones expected, so a progress dialog that never
        // appeared fails the checks after `print()`.
        QString label;
        Qt::WindowModality modality = Qt::NonModal;
        Qt::CursorShape cursor = Qt::ArrowCursor;
        WhenModal<QPrintDialog> printDialog([&](QPrintDialog& dialog) {
            if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
                name->setText(file);
            dialog.accept();
        });
        // Polls for the progress dialog while `print()` is at work. Timeouts arrive only when
        // events are processed, so the click also depends on the writer letting events through
        // between pages.
        QTimer timer;
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, [&] {
            auto* progress = preview.findChild<QProgressDialog*>();
            if (!progress || !progress->isVisible())
                return;
            // Stopped before anything else, so that later timeouts do not click again or overwrite
            // what was noted.
            timer.stop();
            label = progress->labelText();
            modality = progress->windowModality();
            // Has to be read while the PDF is being written; the override cursor must be gone once
            // `print()` returns, as checked below.
            if (QApplication::overrideCursor())
                cursor = QApplication::overrideCursor()->shape();
            QPushButton* cancel = progress->findChild<QPushButton*>();
            QVERIFY(cancel);
            QCOMPARE(cancel->text(), QStringLiteral("Cancelar"));
            cancel->click();
        });
        timer.start();
        preview.print();

        // Which page is showing at the first timeout depends on speed, so any number from 1 up is
        // accepted; the total is fixed at 3.000.
        QVERIFY2(label.contains(QRegularExpression(QStringLiteral("^Gravando página [1-9][0-9.]* de 3\\.000…$"))),
                 qPrintable(label));
        QCOMPARE(modality, Qt::WindowModal);
        QCOMPARE(cursor, Qt::BusyCursor);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!QFileInfo::exists(file));
        QStringList said;
        for (const QLabel* text : preview.findChildren<QLabel*>())
            said << text->text();
        QVERIFY2(said.contains(QStringLiteral("Gravação do PDF cancelada; nada foi gravado em %1.").arg(file)),
                 qPrintable(said.join(u'|')));
        QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == &preview);
    }

    void previewOpensModalMaximisedAtPageWidth()
    {
        CountingPipeline data(100);
        Listing l(&data);
        // A failing check inside the handler leaves only the handler, and the handler might not
        // run at all. The flag, set on its last line, lets the test itself notice either.
        bool checked = false;
        WhenModal<PreviewDialog> watch([&](PreviewDialog& shown) {
            PreviewDialog* preview = &shown;
            QVERIFY(preview->isModal());
            QVERIFY(preview->windowState() & Qt::WindowMaximized);
            PageView* view = preview->pageView();
            // Painting happens later through the event loop, so the test waits for it instead of
            // checking once.
            QTRY_VERIFY(view->lastPaintedPages().first == 0);
            // The page fills the width, with no space around it.
            QCOMPARE(view->pageRect(0), QRect(0, 0, view->viewport()->width(), view->pageRect(0).height()));
            ThumbnailView* thumbs = preview->thumbnails();
            QVERIFY(thumbs->isVisible());
            QCOMPARE(thumbs->model()->rowCount(), 3);
            QVERIFY(thumbs->thumbnailSize().width() <= 100);
            QCOMPARE(thumbs->currentPage(), 0);

            // Moving through the pages moves the highlighted thumbnail and the page box.
            view->goToPage(2);
            QCOMPARE(thumbs->currentPage(), 2);
            // The page box counts from 1 and the view from 0, so page index 2 shows as 3.
            QCOMPARE(preview->findChild<QSpinBox*>()->value(), 3);
            // The opposite direction: choosing a thumbnail moves the view.
            thumbs->setCurrentIndex(thumbs->model()->index(1, 0));
            QCOMPARE(view->currentPage(), 1);
            QVERIFY(view->verticalScrollBar()->value() > 0);

            // Search from page 2: the match is marked and its page scrolled to.
            preview->searchBox()->setText(QStringLiteral("item 99"));
            preview->findNext();
            // Row 99 is on the third page, which holds rows 77 to 100.
            QCOMPARE(view->hit().at.page, 2);
            QCOMPARE(view->currentPage(), 2);
            QCOMPARE(thumbs->currentPage(), 2);
            QTRY_VERIFY(view->lastPaintedPages().first <= 2 && view->lastPaintedPages().second >= 2);

            // Emits the signal that a user's choice sends; setting the index from code would not
            // emit `activated`.
            preview->findChild<QComboBox*>()->activated(1);   // whole page
            QCOMPARE(view->zoomMode(), ZoomMode::WholePage);
            QVERIFY(view->pageRect(2).height() <= view->viewport()->height());
            checked = true;
        });
        l.report.Print();   // returns when the preview closes
        QVERIFY(checked);
    }

    // A list whose count would wait opens with the whole pages of the rows at hand, saying
    // "de …", and the count follows once the first page is on screen.
    void previewShowsTheRowsAtHandThenTheCount()
    {
        CountLaterPipeline data(1000, 100);
        Listing l(&data);
        // Generated directly first, to look at the provisional document before the preview asks
        // for the count. This opens the pipeline once, which the number of openings at the end
        // takes into account.
        const DocumentPtr first = l.report.generateAtHand();
        QVERIFY(first->countPending());
        QVERIFY(!data.counted);
        // Whole pages only: 100 rows give two pages of 38, and the other 24 wait for the count,
        // since their page could still fill up.
        QCOMPARE(first->pageCount(), 100 / kRowsPerPage);
        QCOMPARE(textsOf(first->page(0), QStringLiteral("pages")), QStringList{QStringLiteral("Página 1 de …")});

        bool checked = false;
        WhenModal<PreviewDialog> watch([&](PreviewDialog& preview) {
            // The preview swaps in a new document when the count arrives, so it is asked for its
            // document again each time and no pointer is kept.
            QTRY_VERIFY(!preview.document()->countPending());
            const int pages = (1000 + kRowsPerPage - 1) / kRowsPerPage;
            QCOMPARE(preview.document()->pageCount(), pages);
            QCOMPARE(textsOf(preview.document()->page(0), QStringLiteral("pages")),
                     QStringList{QStringLiteral("Página 1 de %1").arg(pages)});
            // The thumbnails and the page box were set up for two pages and must both follow to
            // 27.
            QCOMPARE(preview.thumbnails()->model()->rowCount(), pages);
            QCOMPARE(preview.findChild<QSpinBox*>()->maximum(), pages);
            preview.pageView()->goToPage(pages - 1);
            QCOMPARE(preview.pageView()->currentPage(), pages - 1);
            QTRY_COMPARE(preview.pageView()->lastPaintedPages().second, pages - 1);
            checked = true;
        });
        l.report.Print();
        QVERIFY(checked);
        QCOMPARE(data.opens, 2);   // the call above and the preview: its count came from its own opening

        // Known at once: the whole report straight away.
        QVERIFY(!l.report.generateAtHand()->countPending());
    }

    void previewOfAMillionRowsDrawsOnlyThePagesOnScreen()
    {
        CountingPipeline data(1000000);
        Listing l(&data);
        PreviewDialog preview(l.report.generate(), l.report.previewSettings());
        preview.show();
        PageView* view = preview.pageView();
        QTRY_VERIFY(view->lastPaintedPages().first == 0);
        QVERIFY(view->lastPaintedPages().second <= 1);
        // The pages drawn and the few thumbnails in view, not the whole report.
        QVERIFY2(data.reads < 2000, qPrintable(QString::number(data.reads)));

        view->goToPage(20000);
        QTRY_COMPARE(view->lastPaintedPages().first, 20000);
        QCOMPARE(preview.thumbnails()->currentPage(), 20000);
        // `reads` is not reset, so this covers opening and jump together: moving to page 20000
        // must not read the pages passed over.
        QVERIFY(data.reads < 4000);
    }

private:
    // Removed with its contents when the test object is destroyed. The tests use different file
    // names in it, so none finds another's output.
    QTemporaryDir m_dir;
};

// Creates the QApplication that the widgets need. The moc file is included after it because a
// Q_OBJECT class defined in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(TestReportEngine)
#include "tst_report_engine.moc"
