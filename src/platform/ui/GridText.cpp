/*
 * Builds text from a grid's rows by walking the columns of its DataSetModel and reading the cells
 * from the dataset beneath it. RowOrderModel turns each view row into a dataset row, so both
 * outputs follow the order on screen. A csv flag picks the separator, the quoting and the line
 * end; tabSeparatedText gathers everything in memory, while writeCsv sends it to disk in chunks.
 */
#include "ui/GridText.h"
#include "dataset/ClientDataSet.h"
#include "ui/DataSetModel.h"
#include "ui/RowOrderModel.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <charconv>

namespace ui {

namespace {

// The text of a cell, as UTF-8, straight from the dataset's rows.
void appendCell(std::string& out, const ds::ClientDataSet& d, int row, const ds::Field* f, bool csv)
{
    // Points into digits or into the bytes held by the cell, so both have to outlive the appending
    // below.
    std::string_view text;
    char digits[16];
    // A column bound to no field is empty.
    const ds::Cell c = f ? d.cellAt(row, f->index()) : ds::Cell();
    if (c.kind == ds::Cell::Kind::Integer) {
        const auto r = std::to_chars(digits, digits + sizeof digits, c.integer);
        text = std::string_view(digits, size_t(r.ptr - digits));
    } else {
        text = c.utf8;
    }
    if (csv) {
        appendCsvField(out, text);
        return;
    }
    // Each such character gives one blank, so a CR LF pair becomes two; left in, it would split
    // the cell when pasted.
    for (char c : text)
        out.push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
}

std::string captionLine(const DataSetModel& m, bool csv)
{
    std::string out;
    for (int c = 0; c < m.columnCount(); ++c) {
        if (c > 0)
            out.push_back(csv ? ';' : '\t');
        const QByteArray b = m.column(c)->caption().toUtf8();
        if (csv)
            appendCsvField(out, std::string_view(b.constData(), size_t(b.size())));
        else
            out.append(b.constData(), size_t(b.size()));
    }
    out += csv ? "\r\n" : "\n";
    return out;
}

void appendRow(std::string& out, const DataSetModel& m, int dataRow, bool csv)
{
    const ds::ClientDataSet& d = *m.dataSet();
    for (int c = 0; c < m.columnCount(); ++c) {
        if (c > 0)
            out.push_back(csv ? ';' : '\t');
        appendCell(out, d, dataRow, m.column(c)->field(), csv);
    }
    out += csv ? "\r\n" : "\n";
}

} // namespace

void appendCsvField(std::string& out, std::string_view s)
{
    // Inner quotes are doubled inside an outer pair: a"b becomes "a""b", and a;b becomes "a;b".
    if (s.find_first_of(";\"\r\n") == std::string_view::npos) {
        out.append(s);
        return;
    }
    out.push_back('"');
    for (char c : s) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

QString tabSeparatedText(const RowOrderModel& rows, const std::vector<int>& viewRows)
{
    const DataSetModel* m = rows.dataModel();
    if (!m || !m->dataSet())
        return QString();
    std::string out = captionLine(*m, false);
    for (int v : viewRows) {
        // A view row that maps to no dataset row is left out, so there can be fewer lines than
        // entries in viewRows.
        const int r = rows.dataRow(v);
        if (r >= 0)
            appendRow(out, *m, r, false);
    }
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

ExportResult writeCsv(const RowOrderModel& rows, const QString& path, QString* error,
                      const std::function<bool(int, int)>& progress)
{
    const auto fail = [&] {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo \"%1\". Verifique se a pasta existe, se há "
                                    "permissão para gravar nela e se há espaço no disco. Nenhum arquivo foi gravado.")
                         .arg(QDir::toNativeSeparators(path));
        return ExportResult::Failed;
    };
    const DataSetModel* m = rows.dataModel();
    if (!m || !m->dataSet())
        return fail();
    // Written beside the chosen name and renamed at the end: no half-written file.
    QSaveFile file(path);
    // With the fallback off, open fails where no temporary file can be created, instead of writing
    // straight over an existing file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return fail();
    std::string buf = "\xEF\xBB\xBF" + captionLine(*m, true);
    // Rows collect until they reach 1 MiB (1,048,576 bytes); the extra 4096 leaves room for the
    // row that crosses the mark. Progress, and with it a cancel, comes once per chunk.
    constexpr size_t kChunk = 1 << 20;
    buf.reserve(kChunk + 4096);
    const int total = rows.rowCount();
    for (int v = 0; v < total; ++v) {
        appendRow(buf, *m, rows.dataRow(v), true);
        if (buf.size() >= kChunk) {
            if (file.write(buf.data(), qint64(buf.size())) != qint64(buf.size()))
                return fail();
            buf.clear();
            if (progress && !progress(v + 1, total)) {
                file.cancelWriting();
                return ExportResult::Cancelled;
            }
        }
    }
    if (!buf.empty() && file.write(buf.data(), qint64(buf.size())) != qint64(buf.size()))
        return fail();
    if (!file.commit())
        return fail();
    // The answer is ignored here: the file already has its name.
    if (progress)
        progress(total, total);
    return ExportResult::Written;
}

} // namespace ui
