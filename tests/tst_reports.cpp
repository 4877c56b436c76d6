// The farms and animals listings on a real database: every object of both layouts where it
// belongs, pages, headers and footers, no data, a farm that is missing, the PDF, and the menu
// entries that reload a dataset and run a report in a holder that is gone afterwards.
#include <QtTest>

#include "DmFixture.h"
#include "PageItems.h"
#include "RunProgram.h"
#include "WhenModal.h"
#include "app/ViewPrincipal.h"
#include "report/PageView.h"
#include "report/PreviewDialog.h"
#include "reports/ViewRelatorios.h"

using report::Box;
using report::PageItem;

namespace {

// Lengths are whole microns, so 6350 is 6.35 mm. The band tops below are worked out by hand from
// the page edge: the detail band starts at 6350 + 20638 = 26988 and the footer at 297000 - 6350 -
// 8996 = 281654, so the footer's lower edge lies one margin above the bottom of an A4 page. A
// change of a band's height in the layout has to be repeated here.
constexpr report::Microns kMargin = 6350;
constexpr report::Microns kHeaderTop = kMargin;
constexpr report::Microns kDetailTop = kMargin + 20638;
constexpr report::Microns kFooterTop = 297000 - kMargin - 8996;

// Calls values with 1 up to count and joins one insert statement per call; a count of 0 gives an
// empty string. The values text is pasted in as SQL, so the callback must supply its own quotes
// and commas. Both arguments go through a single arg call, which substitutes them in one pass and
// leaves a % inside the values alone.
QString inserts(const QString& table, int count, const std::function<QString(int)>& values)
{
    QString sql;
    for (int i = 1; i <= count; ++i)
        sql += QStringLiteral("insert into %1 values (%2);\n").arg(table, values(i));
    return sql;
}

// Looks through the application's widgets, hidden and parentless ones included, so a leaked holder
// is found even when no pointer to it is left. The cast yields null for other widget classes, and
// each hit adds 1. A holder on a test's own stack would count too.
int holdersAlive()
{
    int n = 0;
    for (QWidget* w : QApplication::allWidgets())
        n += qobject_cast<TFrmRelatorios*>(w) != nullptr;
    return n;
}

} // namespace

// The tests share the fixture f and the global DmDados. Most of them write rows with isql, reopen
// a dataset through reload and compare the generated document with figures worked out here; the
// menu tests go through TFrmPrincipal instead and look at the preview while it is open.
class TestReports : public QObject {
    Q_OBJECT

    std::unique_ptr<DmFixture> f;

    // Farms go in first because the foreign key rejects an animal whose farm is not stored yet.
    // Animals are dealt out to the farms in turn: with 300 farms animal 300 gets (300 - 1) % 300 +
    // 1 = 300, and with 2 farms animal 3 would get farm 1 again. Tags are 1000 plus the key, so
    // animal 1 has tag 1001. The number of farms must not be 0 when there are animals, since it is
    // the divisor.
    void addFarmsAndAnimals(int farms, int animals)
    {
        f->isql(inserts(QStringLiteral("fazenda"), farms, [](int i) {
                    return QStringLiteral("%1, 'FAZENDA %1'").arg(i);
                })
                + inserts(QStringLiteral("animal"), animals, [farms](int i) {
                      return QStringLiteral("%1, '%2', %3").arg(i).arg(1000 + i).arg((i - 1) % farms + 1);
                  }));
    }

    // The rows are written by isql, past the dataset, so it is closed and opened again to fetch
    // them before the report is generated. The dataset is the global one in DmDados and stays open
    // afterwards, which pdfOfBothListings relies on when it prints after this call. The holder
    // stays the caller's.
    report::DocumentPtr reload(TFrmRelatorios& holder, bool animals)
    {
        ds::ClientDataSet* d = animals ? DmDados->cdsAnimal : DmDados->cdsFazenda;
        d->Close();
        d->Open();
        return (animals ? holder.ppRelAnimal : holder.ppRelFazenda)->generate();
    }

private slots:
    // Qt Test calls init before each test function and again before each of its data rows, and
    // cleanup after each, so rows stored by one case do not reach the next through the fixture. A
    // failed check here keeps the test function from running.
    void init()
    {
        f = std::make_unique<DmFixture>();
        QVERIFY(f->isValid());
    }
    void cleanup() { f.reset(); }

    void objectsAtTheirPositions_data()
    {
        // QFETCH needs the names and exact types given here, and the values in row must be
        // streamed in the same order as these columns.
        QTest::addColumn<bool>("animals");
        QTest::addColumn<QString>("object");
        QTest::addColumn<int>("bandTop");
        QTest::addColumn<QString>("text");   // "<date>" for the current date; empty for a rule
        QTest::addColumn<double>("points");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<Box>("box");        // from the left margin and the top of the band
        // Kept as plain int because the alignment column is an int; the test casts the item's own
        // alignment the same way before comparing.
        const int centre = Qt::AlignHCenter, left = Qt::AlignLeft, right = Qt::AlignRight;
        // Adds one data row named after the listing and the object, for example "animais
        // ppLabel4", so a failure tells which object is off.
        auto row = [](bool animals, const char* name, int bandTop, const QString& text, double points,
                      int alignment, Box box) {
            QTest::addRow("%s %s", animals ? "animais" : "fazendas", name)
                << animals << QString::fromLatin1(name) << bandTop << text << points << alignment << box;
        };
        // A box reads left, top, width, height. For this title the page position becomes 66411 +
        // 6350 = 72761 from the left and 2910 + 6350 = 9260 from the top.
        row(false, "ppLabel1", kHeaderTop, QStringLiteral("Relatório - Fazendas"), 16, centre, {66411, 2910, 54768, 6350});
        row(false, "ppSystemVariable1", kHeaderTop, QStringLiteral("<date>"), 10, right, {179652, 1058, 16934, 4234});
        // For rules the points and the alignment are fillers: the test returns before it would
        // compare them.
        row(false, "ppLine1", kHeaderTop, QString(), 0, left, {529, 10055, 196322, 1323});
        row(false, "ppLabel2", kHeaderTop, QStringLiteral("ID"), 10, centre, {7938, 13228, 3439, 4234});
        row(false, "ppLabel3", kHeaderTop, QStringLiteral("Nome"), 10, centre, {30956, 13228, 9790, 4234});
        row(false, "ppLine3", kHeaderTop, QString(), 0, left, {529, 19314, 196322, 1323});
        row(false, "ppDBText1", kDetailTop, QStringLiteral("1"), 10, left, {7938, 1058, 14817, 4234});
        row(false, "ppDBText2", kDetailTop, QStringLiteral("SÃO JOÃO"), 10, left, {30956, 1058, 60854, 4234});
        row(false, "ppSystemVariable2", kFooterTop, QStringLiteral("Página 1 de 1"), 10, right, {84138, 3175, 18785, 4233});
        row(true, "ppLabel4", kHeaderTop, QStringLiteral("Relatório - Animais"), 16, centre, {68527, 2910, 50271, 6350});
        row(true, "ppSystemVariable3", kHeaderTop, QStringLiteral("<date>"), 10, right, {179652, 1058, 16934, 4234});
        row(true, "ppLine2", kHeaderTop, QString(), 0, left, {529, 10055, 196322, 1323});
        row(true, "ppLabel5", kHeaderTop, QStringLiteral("ID"), 10, centre, {7938, 13228, 3439, 4234});
        row(true, "ppLabel6", kHeaderTop, QStringLiteral("TAG"), 10, centre, {32279, 13229, 7144, 4234});
        row(true, "ppLabel7", kHeaderTop, QStringLiteral("Fazenda"), 10, centre, {74348, 13229, 14552, 4234});
        row(true, "ppLabel8", kHeaderTop, QStringLiteral("Nome Fazenda"), 10, centre, {94721, 13229, 25400, 4234});
        row(true, "ppLine4", kHeaderTop, QString(), 0, left, {529, 19314, 196322, 1323});
        row(true, "ppDBText3", kDetailTop, QStringLiteral("1"), 10, left, {7938, 1058, 14817, 4234});
        row(true, "ppDBText4", kDetailTop, QStringLiteral("100"), 10, left, {30956, 1058, 37571, 4234});
        row(true, "ppDBText5", kDetailTop, QStringLiteral("2"), 10, left, {74349, 1058, 14817, 4233});
        // Animal 1 belongs to farm 2, so this name appears only if the lookup follows the animal's
        // farm key; taking the first farm would print SÃO JOÃO.
        row(true, "ppDBText6", kDetailTop, QStringLiteral("D'AVILA"), 10, left, {94718, 1058, 50291, 4233});
        row(true, "ppSystemVariable4", kFooterTop, QStringLiteral("Página 1 de 1"), 10, right, {84138, 3175, 18785, 4233});
    }
    void objectsAtTheirPositions()
    {
        QFETCH(bool, animals);
        QFETCH(QString, object);
        QFETCH(int, bandTop);
        QFETCH(QString, text);
        QFETCH(double, points);
        QFETCH(int, alignment);
        QFETCH(Box, box);
        // The doubled quote is SQL escaping, so the stored name is D'AVILA. Two records per table
        // still fit on one page, which the footer text "Página 1 de 1" depends on.
        f->isql(QStringLiteral("insert into fazenda values (1, 'SÃO JOÃO'); insert into fazenda values (2, 'D''AVILA');"
                               "insert into animal values (1, '100', 2); insert into animal values (2, '200', 1);"));
        TFrmRelatorios holder;
        const report::DocumentPtr doc = reload(holder, animals);
        QCOMPARE(doc->pageCount(), 1);
        const report::Page page = doc->page(0);
        const PageItem* item = itemFrom(page, object);
        // Must come before the item is used: QVERIFY leaves the function on failure, so a missing
        // object is reported instead of a null pointer being followed.
        QVERIFY(item);
        // The expected box is relative to its band, so it is moved by the left margin and the
        // band's top. ppDBText1 at 7938, 1058 in the detail band is expected at 14288, 28046 on
        // the page.
        QCOMPARE(item->box, box.translated(kMargin, bandTop));
        // An empty text marks a rule, which has a weight to check but no text or font, hence the
        // early return.
        if (text.isEmpty()) {
            QCOMPARE(item->kind, PageItem::Kind::Rule);
            QCOMPARE(item->weight, 1.5);
            return;
        }
        QCOMPARE(item->kind, PageItem::Kind::Text);
        QCOMPARE(item->text, text == QLatin1String("<date>")
                                 ? QLocale().toString(QDate::currentDate(), QLocale::ShortFormat) : text);
        QCOMPARE(item->font, (report::FontSpec{QStringLiteral("Arial"), points, true}));
        QCOMPARE(int(item->alignment), alignment);
        // Labels and system variables size themselves; data texts keep their width.
        QCOMPARE(item->clip, object.startsWith(QLatin1String("ppDBText")));
    }

    void bothListingsHaveOneRowPerRecordInOrderAndAFramedFooter()
    {
        // The records are stored in descending key order, so the checks below fail if the listing
        // follows the order of insertion. The animals' farms run the other way from their keys (3
        // is in farm 2, 5 in farm 1), so sorting by farm would fail as well.
        f->isql(QStringLiteral("insert into fazenda values (2, 'B'); insert into fazenda values (1, 'A');"
                               "insert into animal values (5, '50', 1); insert into animal values (3, '30', 2);"));
        TFrmRelatorios holder;
        for (bool animals : {false, true}) {
            const report::Page page = reload(holder, animals)->page(0);
            const QString id = animals ? QStringLiteral("ppDBText3") : QStringLiteral("ppDBText1");
            QCOMPARE(itemFrom(page, id, 0)->text, animals ? QStringLiteral("3") : QStringLiteral("1"));
            QCOMPARE(itemFrom(page, id, 1)->text, animals ? QStringLiteral("5") : QStringLiteral("2"));
            // 6615 is the distance from one row to the next, in microns. The number of rows per
            // page in the tests below follows from it.
            QCOMPARE(itemFrom(page, id, 1)->box.top, itemFrom(page, id, 0)->box.top + 6615);
            // The last argument counts occurrences from 0, so finding no third one proves that two
            // records give exactly two rows.
            QVERIFY(!itemFrom(page, id, 2));
            const PageItem* frame = itemFrom(page, animals ? QStringLiteral("ppFooterBand2") : QStringLiteral("ppFooterBand1"));
            QVERIFY(frame);
            QCOMPARE(frame->kind, PageItem::Kind::Frame);
            // The frame spans the page width less both margins, 210000 - 2 * 6350 = 197300, and
            // the whole height of the footer band.
            QCOMPARE(frame->box, (Box{kMargin, kFooterTop, 197300, 8996}));
        }
    }

    void moreRowsThanAPageRepeatTheHeaderAndCountThePages_data()
    {
        QTest::addColumn<bool>("animals");
        QTest::newRow("fazendas") << false;
        QTest::newRow("animais") << true;
    }
    void moreRowsThanAPageRepeatTheHeaderAndCountThePages()
    {
        QFETCH(bool, animals);
        // The detail area is 281654 - 26988 = 254666 high, and 254666 / 6615 is a little over 38.
        // A hundred rows therefore fill two pages and leave 24 for the third.
        addFarmsAndAnimals(100, 100);   // 38 rows fit on a page: 3 pages
        TFrmRelatorios holder;
        const report::DocumentPtr doc = reload(holder, animals);
        QCOMPARE(doc->pageCount(), 3);
        // The repeated header is checked by object name only; positions and texts are covered by
        // objectsAtTheirPositions.
        const QStringList header = animals
            ? QStringList{"ppLabel4", "ppSystemVariable3", "ppLine2", "ppLabel5", "ppLabel6", "ppLabel7", "ppLabel8", "ppLine4"}
            : QStringList{"ppLabel1", "ppSystemVariable1", "ppLine1", "ppLabel2", "ppLabel3", "ppLine3"};
        const QString footer = animals ? QStringLiteral("ppSystemVariable4") : QStringLiteral("ppSystemVariable2");
        const QString id = animals ? QStringLiteral("ppDBText3") : QStringLiteral("ppDBText1");
        for (int p = 0; p < 3; ++p) {
            const report::Page page = doc->page(p);
            for (const QString& name : header)
                QVERIFY2(itemFrom(page, name), qPrintable(QStringLiteral("%1 on page %2").arg(name).arg(p + 1)));
            QCOMPARE(itemFrom(page, footer)->text, QStringLiteral("Página %1 de 3").arg(p + 1));
            // The first key on each page shows that no row is lost or repeated at a page break: 1,
            // 39 and 77.
            QCOMPARE(itemFrom(page, id)->text, QString::number(p * 38 + 1));
        }
    }

    void noRowsGiveABlankPreviewAndNoMessage_data()
    {
        QTest::addColumn<bool>("animals");
        QTest::newRow("fazendas") << false;
        QTest::newRow("animais") << true;
    }
    void noRowsGiveABlankPreviewAndNoMessage()
    {
        QFETCH(bool, animals);
        TFrmPrincipal main;
        // The watch has to exist before the entry is triggered, because its callback looks at the
        // preview while that call is still running. A failed check inside the lambda only leaves
        // the lambda; the test is marked as failed but carries on.
        WhenModal<report::PreviewDialog> watch([](report::PreviewDialog& preview) {
            QCOMPARE(preview.document()->pageCount(), 1);
            // The page holds no items at all, so header and footer are left out too when there are
            // no rows.
            QVERIFY(preview.document()->page(0).items.empty());
        });
        (animals ? main.Animais1 : main.Fazenda2)->trigger();
        // Without this count the test would pass if no preview had opened, since the checks in the
        // callback would not have run.
        QCOMPARE(watch.seen, 1);
        QVERIFY(f->dialogs.all.isEmpty());
    }

    // Made by another program past the foreign key: the animal's farm is not stored.
    void animalOfAMissingFarmShowsItsKeyAndNoName()
    {
        // The commit puts the dropped constraint into effect before the inserts, as the row with
        // farm 77 would otherwise be refused.
        f->isql(QStringLiteral("alter table animal drop constraint fk_animal_fazenda; commit;"
                               "insert into fazenda values (1, 'SÃO JOÃO');"
                               "insert into animal values (1, '100', 1); insert into animal values (2, '200', 77);"));
        TFrmRelatorios holder;
        const report::Page page = reload(holder, true)->page(0);
        // Occurrence 1 is the second animal. It still gets its row, with the stored key printed
        // and the name empty, while the first animal's name is unaffected.
        QCOMPARE(itemFrom(page, QStringLiteral("ppDBText5"), 1)->text, QStringLiteral("77"));
        QCOMPARE(itemFrom(page, QStringLiteral("ppDBText6"), 1)->text, QString());
        QCOMPARE(itemFrom(page, QStringLiteral("ppDBText6"), 0)->text, QStringLiteral("SÃO JOÃO"));
    }

    // Made by another program without the farms' key: two farms share key 1, so each of its
    // animals has two rows in the list, and the listing prints every row the list holds,
    // also those still to arrive when it begins (more than the list's first 500).
    void aFarmKeyThatIsNotUniqueListsEveryRow()
    {
        // The foreign key refers to the farms' primary key, so it has to be dropped first. After
        // that, 300 animals times two farms with key 1 make 600 rows.
        f->isql(QStringLiteral("alter table animal drop constraint fk_animal_fazenda; commit;"
                               "alter table fazenda drop constraint pk_fazenda; commit;"
                               "insert into fazenda values (1, 'PRIMEIRA'); insert into fazenda values (1, 'SEGUNDA');")
                + inserts(QStringLiteral("animal"), 300, [](int i) { return QStringLiteral("%1, '%2', 1").arg(i).arg(1000 + i); }));
        TFrmRelatorios holder;
        const report::DocumentPtr doc = reload(holder, true);
        int rows = 0;
        QString last;
        // Counts one object that occurs once per row, over all pages, which gives the number of
        // rows printed. The last text seen also shows that the list runs through to the final
        // animal.
        for (int p = 0; p < doc->pageCount(); ++p)
            for (const PageItem& item : doc->page(p).items)
                if (item.source == QLatin1String("ppDBText3")) {
                    ++rows;
                    last = item.text;
                }
        QCOMPARE(rows, 600);
        QCOMPARE(last, QStringLiteral("300"));
    }

    void pdfOfBothListings_data()
    {
        QTest::addColumn<bool>("animals");
        QTest::addColumn<QString>("title");
        // The headings and row columns are regular expression fragments, with \s+ for the varying
        // gaps that pdftotext leaves between columns. The title is plain text and is escaped where
        // the page pattern is built.
        QTest::addColumn<QString>("headings");
        QTest::addColumn<QString>("firstRow");
        QTest::addColumn<QString>("lastRow");
        QTest::newRow("fazendas") << false << "Relatório - Fazendas" << "ID\\s+Nome" << "1\\s+FAZENDA 1"
                                  << "300\\s+FAZENDA 300";
        QTest::newRow("animais") << true << "Relatório - Animais" << "ID\\s+TAG\\s+Fazenda\\s+Nome Fazenda"
                                 << "1\\s+1001\\s+1\\s+FAZENDA 1" << "300\\s+1300\\s+300\\s+FAZENDA 300";
    }
    void pdfOfBothListings()
    {
        QFETCH(bool, animals);
        QFETCH(QString, title);
        QFETCH(QString, headings);
        QFETCH(QString, firstRow);
        QFETCH(QString, lastRow);
        // At 38 rows a page, seven pages take 266 rows and the eighth holds 267 to 300, so the
        // last record is looked for on page 8.
        addFarmsAndAnimals(300, 300);   // 8 pages
        TFrmRelatorios holder;
        // The returned document is not needed here; the call is made to load the new rows into the
        // dataset before printing.
        reload(holder, animals);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("listing.pdf"));
        QVERIFY((animals ? holder.ppRelAnimal : holder.ppRelFazenda)->printToPdf(pdf));

        // The file is read back with pdfinfo and pdftotext, so both programs must be available
        // where the tests run.
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+8\\n"))), qPrintable(info));
        QVERIFY2(info.contains(QLatin1String("(A4)")), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+%1\\n").arg(title))), qPrintable(info));
        // pdftotext ends each page with a form feed. Skipping empty parts drops the piece after
        // the last one, so the list has one entry per page.
        const QStringList pages = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                                      .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 8);
        const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
        for (int p = 0; p < 8; ++p) {
            // Requires date, title, headings, a row and the footer in this order on each page. The
            // first arg call fills %1 to %4 together and the second puts the page number into the
            // remaining %5. Dots must match line breaks, as the parts stand on different lines.
            // Pages between the first and the last only need some number as their row.
            const QRegularExpression order(QStringLiteral("%1.*%2.*%3.*%4.*Página %5 de 8")
                                               .arg(QRegularExpression::escape(date), QRegularExpression::escape(title),
                                                    headings, p == 0 ? firstRow : p == 7 ? lastRow : QStringLiteral("\\d+"))
                                               .arg(p + 1),
                                           QRegularExpression::DotMatchesEverythingOption);
            QVERIFY2(pages[p].contains(order), qPrintable(pages[p]));
        }
    }

    // A farm's name runs on past its column into the empty line after it: whole in the farms
    // listing, where the line holds 60 letters, and cut at a letter with "…" in the animals
    // listing. The tag stops where the farm's key begins.
    void longFarmNameWholeWhereItFitsCutWithAnEllipsisWhereNot()
    {
        const QString name = QStringLiteral("AGROPECUÁRIA SÃO JOSÉ DOS CAMPOS DE CIMA E DE BAIXO LTDA. ME");
        // Guards the premise: if the name is edited, the room and cut checks below no longer test
        // a name of the full length.
        QCOMPARE(name.size(), 60);
        f->isql(QStringLiteral("insert into fazenda values (1, '%1'); insert into animal values (1, '123456789012345', 1);")
                    .arg(name));
        TFrmRelatorios holder;
        QTemporaryDir dir;
        for (bool animals : {false, true}) {
            const report::DocumentPtr doc = reload(holder, animals);
            const report::Page page = doc->page(0);
            if (animals) {
                // The room is the free space to the right of the object's own width, up to the
                // next object in the row or the band's edge. The farm's name has 197300 - 145009 =
                // 52291 left, the tag 74349 - 68527 = 5822 before the farm's key, and the name in
                // the farms listing 197300 - 91810 = 105490.
                QCOMPARE(itemFrom(page, QStringLiteral("ppDBText6"))->room, 197300 - (94718 + 50291));
                QCOMPARE(itemFrom(page, QStringLiteral("ppDBText4"))->room, 74349 - (30956 + 37571));
            } else {
                QCOMPARE(itemFrom(page, QStringLiteral("ppDBText2"))->room, 197300 - (30956 + 60854));
            }
            const QString pdf = dir.filePath(animals ? QStringLiteral("animais.pdf") : QStringLiteral("fazendas.pdf"));
            QVERIFY((animals ? holder.ppRelAnimal : holder.ppRelFazenda)->printToPdf(pdf));
            const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            if (!animals) {
                // Only blanks may follow the name up to the end of the line, so neither a cut nor
                // an ellipsis would pass.
                QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\b1\\s+%1\\s*\\n").arg(QRegularExpression::escape(name)))), qPrintable(text));
                continue;
            }
            // The 15 digits of the tag must be printed in full, followed by the farm's key. The
            // captured part is what stands before the ellipsis, and the check that the name starts
            // with it shows that letters were dropped only at the end.
            const QRegularExpressionMatch cut
                = QRegularExpression(QStringLiteral("\\b1\\s+123456789012345\\s+1\\s+(\\S[^\\n]*)…\\s*\\n")).match(text);
            QVERIFY2(cut.hasMatch(), qPrintable(text));
            QVERIFY2(name.startsWith(cut.captured(1)), qPrintable(cut.captured(1)));
            QVERIFY2(cut.captured(1).size() > 30, qPrintable(cut.captured(1)));   // past its column, to the band's edge
        }
    }

    // Through the menu: each entry reloads its own dataset and runs its own report, in a
    // holder that exists only while the preview is open.
    void menuEntriesRunTheirReport_data()
    {
        QTest::addColumn<bool>("animals");
        QTest::addColumn<QString>("title");
        QTest::newRow("Fazendas") << false << "Relatório - Fazendas";
        QTest::newRow("Animais") << true << "Relatório - Animais";
    }
    void menuEntriesRunTheirReport()
    {
        QFETCH(bool, animals);
        QFETCH(QString, title);
        TFrmPrincipal main;
        // Stored after start-up, as the registry stores it: the report reads it afresh.
        DmDados->cdsFazenda->Append();
        // Post keeps the row in the dataset and ApplyUpdates sends it to the database. Farm 7 has
        // to be stored there before the isql insert below, whose animal refers to it.
        DmDados->cdsFazendaID->setAsInteger(7);
        DmDados->cdsFazendaNOME->setAsString(QStringLiteral("NOVA"));
        DmDados->cdsFazenda->Post();
        QCOMPARE(DmDados->cdsFazenda->ApplyUpdates(0), 0);
        f->isql(QStringLiteral("insert into animal values (1, '100', 7);"));
        DmDados->cdsFazenda->Close();   // the farms report must open it again itself

        // A QPointer turns null when its object is destroyed. This tells a holder that is really
        // gone from one whose global pointer FrmRelatorios was merely cleared, and the two are
        // checked separately below.
        QList<QPointer<TFrmRelatorios>> holders;
        WhenModal<report::PreviewDialog> watch([&](report::PreviewDialog& preview) {
            // Comes first because the later checks use FrmRelatorios; on failure the callback ends
            // here.
            QVERIFY(FrmRelatorios);
            holders << FrmRelatorios;
            const report::Page page = preview.document()->page(0);
            QVERIFY(std::any_of(page.items.begin(), page.items.end(), [&](const PageItem& i) { return i.text == title; }));
            const QString nome = animals ? QStringLiteral("ppDBText6") : QStringLiteral("ppDBText2");
            QCOMPARE(itemFrom(page, nome)->text, QStringLiteral("NOVA"));
            QVERIFY(preview.isModal() && preview.isVisible());
            // The operator sees the preview filling the screen at page width, never the holder.
            QVERIFY(preview.windowState() & Qt::WindowMaximized);
            QCOMPARE(preview.findChild<report::PageView*>()->zoomMode(), report::ZoomMode::PageWidth);
            QVERIFY(!FrmRelatorios->isVisible());
        });
        QAction* entry = animals ? main.Animais1 : main.Fazenda2;
        entry->trigger();
        QVERIFY(FrmRelatorios == nullptr);
        QVERIFY(holders.size() == 1 && holders[0].isNull());   // destroyed once closed
        // The second run shows that the entry can be used again: a new holder is recorded as the
        // second element and is destroyed in its turn.
        entry->trigger();
        QCOMPARE(watch.seen, 2);
        QVERIFY(FrmRelatorios == nullptr);
        QVERIFY(holders.size() == 2 && holders[1].isNull());
        // Also catches a holder that was created without ever being the one in FrmRelatorios
        // during a preview.
        QCOMPARE(holdersAlive(), 0);
        QVERIFY(f->dialogs.all.isEmpty());
    }

    void aFailedReloadShowsNoPreviewAndLeavesNoHolder()
    {
        // The main window is built while the table still exists, so the error comes from the
        // reload behind the menu entry and not from start-up.
        TFrmPrincipal main;
        f->isql(QStringLiteral("drop table animal;"));
        WhenModal<report::PreviewDialog> watch([](report::PreviewDialog&) {});
        main.Animais1->trigger();
        // The callback is empty because only the count matters: the failed reload must stop the
        // run before any preview opens.
        QCOMPARE(watch.seen, 0);
        QCOMPARE(f->dialogs.errors.size(), 1);   // the platform's error dialog
        QVERIFY(FrmRelatorios == nullptr);
        QCOMPARE(holdersAlive(), 0);
    }
};

// Supplies a main that creates the application object and runs the private slots. The class is
// declared in a .cpp, so its moc output has to be included here, after the declaration; without it
// the code for Q_OBJECT is missing at link time.
QTEST_MAIN(TestReports)
#include "tst_reports.moc"
