// The rows a list shows (its find, its narrowing and its sort applied) printed in the layout
// of that table's listing, with a line under the title that says what was chosen: the find
// text and "N de M animais". Print and PDF as for the listings.
#pragma once

#include <QString>
#include <memory>

#include "report/Document.h"

class TFrmRelatorios;
namespace ui { class DBGrid; }
namespace report { class Report; }

class ShownRowsReport {
public:
    enum class Table { Fazenda, Animal };

    // The listing of `table` over the rows `grid` shows, and the words of its count.
    ShownRowsReport(ui::DBGrid& grid, Table table);
    ~ShownRowsReport();

    // The line under the title.
    QString selectionText() const { return m_selection; }
    report::Report& report() const;
    report::DocumentPtr generate() const;
    // The modal preview, from which it prints.
    void preview();
    bool printToPdf(const QString& fileName) const;

private:
    class Rows;
    std::unique_ptr<TFrmRelatorios> m_holder;
    std::unique_ptr<Rows> m_rows;
    report::Report* m_report = nullptr;
    QString m_selection;
};
