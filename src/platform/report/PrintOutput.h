// Sending a generated report to a paged device: a range of pages, a PDF file, or a printer
// chosen in the print dialog.
#pragma once

#include <QString>

#include "report/Document.h"

class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace report {

// Draws pages first..last (0-based, inclusive), one sheet each, the paper filling the device.
// False when the device cannot be painted on (a file that cannot be written).
bool printPages(const Document& doc, QPagedPaintDevice& device, int first, int last);

// Writes every page to a PDF file of the report's paper size. False when it cannot be written.
bool writePdf(const Document& doc, const QString& fileName);

// Sets a printer up for the report: its paper, no margins, the default printer, the job name.
void setUpPrinter(const Document& doc, QPrinter& printer);

// Where "Print to file" proposes to write a report: a PDF named after it in the user's
// documents folder (the home folder when there is none).
QString proposedPdfFile(const Document& doc);

// Where a report went from the print dialog.
struct PrintResult {
    enum class Outcome { Cancelled, Done, Failed };
    Outcome outcome = Outcome::Cancelled;
    QString file;      // the PDF, when printed to a file
    QString printer;   // the printer's name otherwise
};

// The print dialog (all pages, a range or the current one; "Print to file" writes a PDF), then
// the printing.
PrintResult printWithDialog(const DocumentPtr& doc, int currentPage, QWidget* parent);

} // namespace report
