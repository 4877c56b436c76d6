// The report workloads: paginating the animals listing and the farms listing written to PDF.
#include "Measure.h"
#include "Workloads.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>
#include <malloc.h>

#include "Module.h"
#include "data/UDados.h"
#include "report/PageView.h"
#include "report/PrintOutput.h"
#include "reports/ViewRelatorios.h"

namespace bench {

namespace {

// Both passes: the page count, then every page's items.
long long paginate(report::Report& r)
{
    const report::DocumentPtr doc = r.generate();
    long long items = 0;
    for (int i = 0; i < doc->pageCount(); ++i)
        items += qint64(doc->page(i).items.size());
    return items;
}

} // namespace

// Times both passes over the animals report against a baseline that reads the text of every cell
// of the same dataset, so the gap between the two shows what the report costs beyond plain
// reading.
Timings reportPaginate(Context& c, long long rows)
{
    Module m(c.params);
    m.dm.cdsAnimal->Close();
    m.dm.cdsAnimal->Open();
    // The rows are fetched before the timing starts, so neither side of the comparison includes
    // that work and the baseline's RecordCount covers the full listing.
    m.dm.cdsAnimal->FetchAll();
    TFrmRelatorios holder;
    const int runs = c.opt.shortRuns;   // a fifth of a second even at a million rows
    const int fields = m.dm.cdsAnimal->fieldCount();
    const Timings t = compare(runs, [&] { paginate(*holder.ppRelAnimal); }, [&] {
        long long chars = 0;
        for (int r = 0; r < m.dm.cdsAnimal->RecordCount(); ++r)
            for (int f = 0; f < fields; ++f)
                chars += m.dm.cdsAnimal->textAt(r, f).size();
    });
    report("report_paginate", rows, t.app, t.base);
    return t;
}

void reportPdf(Context& c)
{
    Module m(c.params);
    const int farms = c.opt.quick ? 2000 : 10000;
    {
        auto tx = m.dm.Acesso->startTransaction();
        // Farms above the limit go, except those that still have animals, which the NOT EXISTS
        // keeps. The row count therefore matches the reported size only if no animal sits on a
        // higher farm.
        m.dm.Acesso->execute(QStringLiteral("delete from fazenda where id > ? and not exists (select 1 from animal a where a.fazenda = fazenda.id)"),
                             {qint64(farms)}, *tx);
        tx->commit();
    }
    // Closed and opened again after the commit, so both sides print the rows left by the delete.
    m.dm.cdsFazenda->Close();
    m.dm.cdsFazenda->Open();
    TFrmRelatorios holder;
    QTemporaryDir dir;
    const QString appFile = dir.filePath(QStringLiteral("app.pdf"));
    const QString baseFile = dir.filePath(QStringLiteral("base.pdf"));

    // The same texts and rules drawn straight with QPdfWriter.
    ds::ClientDataSet* cds = m.dm.cdsFazenda;
    const auto bare = [&] {
        QPdfWriter pdf(baseFile);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(600);
        QPainter p(&pdf);
        // Dots per millimetre at 600 dpi, about 23.62; at() turns page millimetres into device
        // units, so x = 73 becomes about 1724.
        const double mm = 600 / 25.4;
        auto at = [&](double x, double y) { return QPointF(x * mm, y * mm); };
        QFont big(QStringLiteral("Arial"), 16, QFont::Bold), small(QStringLiteral("Arial"), 10, QFont::Bold);
        // Rows that fit between header and footer: 297 - 12.7 - 20.638 - 8.996 leaves 254.666 mm,
        // which at 6.615 mm a row holds 38.
        const int perPage = int((297.0 - 2 * 6.35 - 20.638 - 8.996) / 6.615);
        const int rows = cds->RecordCount();
        // Rounded up, so 2000 rows at 38 a page give 53 pages; an empty dataset still gets one
        // page with its headings.
        const int pages = std::max(1, (rows + perPage - 1) / perPage);
        // QPdfWriter starts with its first page in place, so newPage() is called from the second
        // one on.
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                pdf.newPage();
            p.setFont(big);
            p.drawText(at(73, 14), QStringLiteral("Relatório - Fazendas"));
            p.setFont(small);
            p.drawText(at(186, 11), QStringLiteral("13/12/2026"));
            p.setPen(QPen(Qt::black, 1.5 / 72 * 600));
            p.drawLine(at(6.9, 16.4), at(203.2, 16.4));
            p.drawText(at(14, 23), QStringLiteral("ID"));
            p.drawText(at(37, 23), QStringLiteral("Nome"));
            p.drawLine(at(6.9, 25.7), at(203.2, 25.7));
            for (int i = 0; i < perPage; ++i) {
                const int r = page * perPage + i;
                if (r >= rows)
                    break;
                // Text baseline of row i: 31.488 mm for the first row and 276.243 mm for the 38th,
                // which stays above the footer box at 281.65 mm.
                const double y = 6.35 + 20.638 + i * 6.615 + 4.5;
                p.drawText(at(14.3, y), cds->textAt(r, 0));
                p.drawText(at(37.3, y), cds->textAt(r, 1));
            }
            p.setPen(QPen(Qt::black, 0));
            p.drawRect(QRectF(at(6.35, 281.65), at(203.65, 290.65)));
            p.drawText(at(91, 288), QStringLiteral("Página %1 de %2").arg(page + 1).arg(pages));
        }
    };
    const Timings t = compare(c.opt.shortRuns, [&] { holder.ppRelFazenda->printToPdf(appFile); }, bare);
    report("report_pdf", farms, t.app, t.base);
}

} // namespace bench
