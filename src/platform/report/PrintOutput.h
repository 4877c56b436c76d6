// Sending a generated report to a paged device: a range of pages, a PDF file, or a printer
// chosen in the print dialog. Long output reports its progress page by page and can be
// stopped; a PDF appears under its name only once it is whole.
#pragma once

#include <QString>
#include <functional>

#include "report/Document.h"

class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace report {

// Told after each page how many of how many are out; false stops the output there.
using PageProgress = std::function<bool(int done, int total)>;

enum class OutputStatus { Done, Stopped, Failed };

// Draws pages first..last (0-based, inclusive), one sheet each, the paper filling the device.
// False when the device cannot be painted on (a file that cannot be written).
bool printPages(const Document& doc, QPagedPaintDevice& device, int first, int last);
OutputStatus printPages(const Document& doc, QPagedPaintDevice& device, int first, int last,
                        const PageProgress& progress);

// Writes every page to a PDF file of the report's paper size, through a temporary file that
// replaces the named one only when complete: stopped or failed, nothing changes under that
// name. False when it cannot be written.
bool writePdf(const Document& doc, const QString& fileName);
OutputStatus writePdf(const Document& doc, const QString& fileName, const PageProgress& progress);

// Sets a printer up for the report: its paper, no margins, the default printer, the job name.
void setUpPrinter(const Document& doc, QPrinter& printer);

// Where "Print to file" proposes to write a report: a PDF named after it in the user's
// documents folder (the home folder when there is none).
QString proposedPdfFile(const Document& doc);

// Where a report went from the print dialog.
struct PrintResult {
    // Cancelled: the dialog was dismissed; Stopped: the operator stopped the output midway.
    enum class Outcome { Cancelled, Done, Failed, Stopped };
    Outcome outcome = Outcome::Cancelled;
    QString file;      // the PDF, when printed to a file
    QString printer;   // the printer's name otherwise
};

// The print dialog (all pages, a range or the current one; "Print to file" writes a PDF), then
// the printing, under a progress dialog with Cancelar when it lasts.
PrintResult printWithDialog(const DocumentPtr& doc, int currentPage, QWidget* parent);

} // namespace report
