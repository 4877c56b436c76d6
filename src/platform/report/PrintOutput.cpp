/*
 * Draws report pages onto a printer or into a PDF through one loop, printPages. A PDF goes through
 * savePdf, which wraps that loop in a file that appears only when complete; paper gets the printer
 * directly. printWithDialog asks the user, turns the answer into a page range counted from 0, and
 * picks between the two. Progress is reported after each page and can stop the run, and the
 * outcome travels back as an OutputStatus.
 */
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
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

#include "report/PageRenderer.h"
#include "report/PrintProgress.h"

namespace report {

namespace {

// The paper's code counts only if its standard size equals the given width and height. A4 on its
// side, 297000 by 210000, gives 297 x 210 mm, which is not the 210 x 297 of A4, so it keeps its
// own width and height and callers can always ask for Portrait.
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
    return printPages(doc, device, first, last, PageProgress()) == OutputStatus::Done;
}

// Limits the range to the pages there are. Pages 2 to 9 of a six-page report become 2 to 5, with
// progress running from 1 of 4 to 4 of 4.
OutputStatus printPages(const Document& doc, QPagedPaintDevice& device, int first, int last,
                        const PageProgress& progress)
{
    first = std::max(first, 0);
    last = std::min(last, doc.pageCount() - 1);
    QPainter painter;
    if (!painter.begin(&device))
        return OutputStatus::Failed;
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The device must be in full page mode, so that this rectangle is the whole sheet; savePdf and
    // setUpPrinter both set it.
    const QRectF paper(0, 0, device.width(), device.height());
    const PageRenderer renderer(doc.pageSetup(), paper);
    const int total = last - first + 1;
    for (int i = first; i <= last; ++i) {
        // begin() has already opened the first page, so a new one is started only between pages.
        if (i > first)
            device.newPage();
        renderer.paint(painter, doc.page(i));
        // An empty progress is not asked. A refusal after the last page still counts as stopped.
        if (progress && !progress(i - first + 1, total)) {
            if (auto* printer = dynamic_cast<QPrinter*>(&device))
                printer->abort();   // the spooler drops the job rather than print half of it
            painter.end();
            return OutputStatus::Stopped;
        }
    }
    // Ending the painter completes the output and can itself fail, so its result decides.
    return painter.end() ? OutputStatus::Done : OutputStatus::Failed;
}

namespace {

// The pages into a PDF beside the named file, which it replaces only once it is whole.
OutputStatus savePdf(const Document& doc, const QString& fileName, QPageLayout layout, int resolution,
                     int first, int last, const PageProgress& progress)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return OutputStatus::Failed;
    // The writer lives in a block of its own, so it is gone before the file it writes to is
    // committed or dropped.
    OutputStatus status;
    {
        QPdfWriter writer(&file);
        writer.setResolution(resolution);
        layout.setMode(QPageLayout::FullPageMode);
        writer.setPageLayout(layout);
        writer.setTitle(doc.name());
        writer.setCreator(QCoreApplication::applicationName());
        status = printPages(doc, writer, first, last, progress);
    }
    if (status != OutputStatus::Done) {
        file.cancelWriting();
        return status;
    }
    // Only here does the named file change; a write that failed earlier makes commit() return
    // false.
    return file.commit() ? OutputStatus::Done : OutputStatus::Failed;
}

} // namespace

bool writePdf(const Document& doc, const QString& fileName)
{
    return writePdf(doc, fileName, PageProgress()) == OutputStatus::Done;
}

OutputStatus writePdf(const Document& doc, const QString& fileName, const PageProgress& progress)
{
    // No margins here, since the renderer is given the full sheet.
    const QPageLayout layout(pageSizeOf(doc.pageSetup()), QPageLayout::Portrait, QMarginsF());
    return savePdf(doc, fileName, layout, 1200, 0, doc.pageCount() - 1, progress);
}

void setUpPrinter(const Document& doc, QPrinter& printer)
{
    printer.setDocName(doc.name());
    printer.setFullPage(true);   // paint from the corner of the sheet; our margins are our own
    printer.setPageLayout(QPageLayout(pageSizeOf(doc.pageSetup()), QPageLayout::Portrait, QMarginsF()));
    // Printer pages count from 1, document pages from 0.
    printer.setFromTo(1, doc.pageCount());
}

// A slash would be read as a folder, so "Vendas 01/02" becomes "Vendas 01-02.pdf". A blank name
// gives "Relatório.pdf", and a missing documents folder the home folder.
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
    // A name ending in .pdf switches the printer to PDF output, so the native format is set back
    // after it.
    printer.setOutputFormat(QPrinter::NativeFormat);
    setUpPrinter(*doc, printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    dialog.setMinMax(1, doc->pageCount());
    PrintResult result;
    if (dialog.exec() != QDialog::Accepted)
        return result;
    // Filled in before any page is drawn, so that a message about a failed or stopped run can name
    // the target too.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        result.file = printer.outputFileName();
    else
        result.printer = printer.printerName();

    int first = 0, last = doc->pageCount() - 1;
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        // The dialog counts from 1: pages 3 to 5 become 2 to 4.
        first = printer.fromPage() - 1;
        last = printer.toPage() - 1;
        break;
    case QPrinter::CurrentPage:
        first = last = currentPage;
        break;
    default:
        break;
    }
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    // The total repeats the limits applied in printPages and must agree with them; it is at least
    // 1 even for an empty range.
    PrintProgress progress(toFile ? QStringLiteral("Gravando") : QStringLiteral("Imprimindo"),
                           std::max(1, std::min(last, doc->pageCount() - 1) - std::max(first, 0) + 1), parent);
    const PageProgress step = [&progress](int done, int total) { return progress.step(done, total); };
    // The printer's own PDF output writes straight under the chosen name; a PDF of the
    // printer's layout written beside it replaces the file only once it is whole.
    const OutputStatus status = toFile
        ? savePdf(*doc, printer.outputFileName(), printer.pageLayout(), printer.resolution(), first, last, step)
        : printPages(*doc, printer, first, last, step);
    result.outcome = status == OutputStatus::Done    ? PrintResult::Outcome::Done
                   : status == OutputStatus::Stopped ? PrintResult::Outcome::Stopped
                                                     : PrintResult::Outcome::Failed;
    return result;
}

} // namespace report
