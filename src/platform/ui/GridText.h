// The rows a grid shows, as text to take out of the program: tab-separated for the
// clipboard, and CSV as Brazilian spreadsheet programs open it (UTF-8 with a byte-order
// mark, ";" between fields, quotes where a field holds ";", a quote or a line break, CRLF).
// Both start with the column captions. Rows come in the order the grid shows them.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace ui {

class RowOrderModel;

// Tab-separated text of the given view rows; tabs and line breaks inside a cell become blanks.
QString tabSeparatedText(const RowOrderModel& rows, const std::vector<int>& viewRows);

// One CSV field, quoted when it must be.
void appendCsvField(std::string& out, std::string_view utf8);

enum class ExportResult { Written, Cancelled, Failed };

// Writes every row shown to `path` beside the file and then renames it, so that a failure
// or a cancel leaves no file under that name. `progress` is told the rows written so far
// and answers false to cancel. On failure `error` holds a message for the operator.
ExportResult writeCsv(const RowOrderModel& rows, const QString& path, QString* error,
                      const std::function<bool(int done, int total)>& progress = {});

} // namespace ui
