#include "report/PrintOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <algorithm>

#include "report/PageRenderer.h"

namespace report {

namespace {

QPageSize pageSizeOf(const PageSetup& s)
{
    const QSizeF mm(s.paperWidth / 1000.0, s.paperHeight / 1000.0);
    const QPageSize coded(QPageSize::id(s.paperCode));
    if (coded.id() != QPageSize::Custom && coded.size(QPageSize::Millimeter) == mm)
        return coded;
    // Otherwise a size that matches a standard paper still comes back as that paper.
    return QPageSize(mm, QPageSize::Millimeter, s.paperName, QPageSize::FuzzyMatch);
}

} // namespace

bool printPages(const Document& doc, QPagedPaintDevice& device, int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, doc.pageCount() - 1);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF paper(0, 0, device.width(), device.height());
    const PageRenderer renderer(doc.pageSetup(), paper);
    for (int i = first; i <= last; ++i) {
        if (i > first)
            device.newPage();
        renderer.paint(painter, doc.page(i));
    }
    return painter.end();
}

bool writePdf(const Document& doc, const QString& fileName)
{
    QPdfWriter writer(fileName);
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(pageSizeOf(doc.pageSetup()), QPageLayout::Portrait, QMarginsF()));
    writer.setTitle(doc.name());
    writer.setCreator(QCoreApplication::applicationName());
    return printPages(doc, writer, 0, doc.pageCount() - 1);
}

void setUpPrinter(const Document& doc, QPrinter& printer)
{
    printer.setDocName(doc.name());
    printer.setFullPage(true);   // paint from the corner of the sheet; our margins are our own
    printer.setPageLayout(QPageLayout(pageSizeOf(doc.pageSetup()), QPageLayout::Portrait, QMarginsF()));
    printer.setFromTo(1, doc.pageCount());
}

QString proposedPdfFile(const Document& doc)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QString name = doc.name().trimmed();
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    if (name.isEmpty())
        name = QStringLiteral("Relatório");
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

PrintResult printWithDialog(const DocumentPtr& doc, int currentPage, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    // The file that "Print to file" proposes; the system's default printer, where there is
    // one, stays the one chosen.
    printer.setOutputFileName(proposedPdfFile(*doc));
    printer.setOutputFormat(QPrinter::NativeFormat);
    setUpPrinter(*doc, printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    dialog.setMinMax(1, doc->pageCount());
    PrintResult result;
    if (dialog.exec() != QDialog::Accepted)
        return result;
    if (printer.outputFormat() == QPrinter::PdfFormat)
        result.file = printer.outputFileName();
    else
        result.printer = printer.printerName();

    int first = 0, last = doc->pageCount() - 1;
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        first = printer.fromPage() - 1;
        last = printer.toPage() - 1;
        break;
    case QPrinter::CurrentPage:
        first = last = currentPage;
        break;
    default:
        break;
    }
    result.outcome = printPages(*doc, printer, first, last) ? PrintResult::Outcome::Done : PrintResult::Outcome::Failed;
    return result;
}

} // namespace report
