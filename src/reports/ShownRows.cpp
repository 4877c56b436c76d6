/*
 * Builds the farms or animals listing over the rows a grid shows, in the grid's order. The
 * constructor does the work: it makes its own TFrmRelatorios, puts Rows in place of the pipeline
 * of the chosen report and of its detail texts, moves the header down and adds the selection line.
 * The other methods hand over to that report. The count, the words and the layout are settled
 * once, in the constructor, while Rows goes on reading the grid's order, so the grid has to
 * outlive this object.
 */
#include "reports/ShownRows.h"

#include "dataset/ClientDataSet.h"
#include "reports/ViewRelatorios.h"
#include "ui/DBGrid.h"
#include "ui/FindBar.h"
#include "ui/GridTools.h"
#include "ui/RowOrderModel.h"

#include <QLocale>

// The rows as the grid shows them, read through the listing's own pipeline, which keeps its
// field definitions.
class ShownRowsReport::Rows : public report::Pipeline {
public:
    // Both are kept as references: the order belongs to the grid, the base pipeline to the holder
    // window.
    Rows(const ui::RowOrderModel& order, DataSetPipeline& base) : m_order(order), m_base(base) {}

    void open() override { m_base.open(); }
    int rowCount() const override { return m_order.rowCount(); }
    int fieldIndex(const QString& name) const override { return m_base.fieldIndex(name); }
    // The report counts rows as shown, the base pipeline as stored. If the grid shows data rows 7
    // and 3, report row 0 reads data row 7.
    QString text(int row, int field) const override { return m_base.text(m_order.dataRow(row), field); }

private:
    const ui::RowOrderModel& m_order;
    DataSetPipeline& m_base;
};

namespace {

// Room for the line under the title: what lies below the first rule moves down by it.
constexpr report::Microns kSelectionLine = 5300;

// The test is strict, so the rule at 10055 stays where it is while a column title at 13228 goes to
// 18528. The band grows by the same 5300, from 20638 to 25938, which keeps the lower rule inside
// it.
void makeRoom(report::Band& header, report::Microns below)
{
    for (report::Element* e : header.elements())
        if (e->box().top > below) {
            report::Box b = e->box();
            b.top += kSelectionLine;
            e->setBox(b);
        }
    header.setHeight(header.height() + kSelectionLine);
}

} // namespace

ShownRowsReport::ShownRowsReport(ui::DBGrid& grid, Table table) : m_holder(std::make_unique<TFrmRelatorios>())
{
    grid.commitEditor();
    if (ds::ClientDataSet* d = grid.dataSet(); d && d->Active())
        d->FetchAll();   // the rows still arriving are shown too
    const bool animals = table == Table::Animal;
    m_report = animals ? m_holder->ppRelAnimal : m_holder->ppRelFazenda;
    DataSetPipeline* base = animals ? m_holder->ppPipelineAnimal : m_holder->ppPipelineFazenda;
    m_rows = std::make_unique<Rows>(*grid.rowOrder(), *base);
    report::Band* header = m_report->band(report::Band::Kind::PageHeader);
    makeRoom(*header, 10055);
    // Each detail text holds a pipeline of its own, set when the listing was built. Changing the
    // report's alone would leave the texts reading stored rows by their shown number.
    for (report::Element* e : m_report->band(report::Band::Kind::Detail)->elements())
        if (auto* t = qobject_cast<report::DBText*>(e))
            t->setDataPipeline(m_rows.get());
    m_report->setDataPipeline(m_rows.get());

    // "Localizar: "são joão" — 124 de 200.032 animais — FAZENDA SÃO JOÃO"
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    const ui::RowOrderModel& order = *grid.rowOrder();
    QStringList parts;
    const ui::GridTools* tools = ui::GridTools::of(&grid);
    if (order.filtering() && tools && tools->findBar())
        parts << QStringLiteral("Localizar: \"%1\"").arg(tools->findBar()->text());
    // The total decides singular or plural, not the rows shown: one match in 200 reads "1 de 200
    // animais".
    const int total = order.totalRowCount();
    const QString words = animals ? (total == 1 ? QStringLiteral("animal") : QStringLiteral("animais"))
                                  : (total == 1 ? QStringLiteral("fazenda") : QStringLiteral("fazendas"));
    parts << QStringLiteral("%1 de %2 %3").arg(br.toString(order.rowCount()), br.toString(total), words);
    if (order.restricted() && tools && !tools->narrowingLabel().isEmpty())
        parts << tools->narrowingLabel();
    if (order.sortColumn() >= 0)
        parts << QStringLiteral("ordem: %1%2")
                     .arg(order.headerData(order.sortColumn(), Qt::Horizontal).toString(),
                          order.sortOrder() == Qt::DescendingOrder ? QStringLiteral(" decrescente") : QString());
    m_selection = parts.join(QStringLiteral(" — "));

    auto* line = new report::Label(header);
    line->setObjectName(QStringLiteral("ppLabelSelecao"));
    line->setCaption(m_selection);
    line->setFont({QStringLiteral("Arial"), 10, true});
    line->setAlignment(Qt::AlignLeft);
    // Added after makeRoom, so it is not moved itself. It takes 11200 to 15434, between the first
    // rule at 10055 and the column titles, now at 18528.
    line->setBox({7938, 11200, 180000, 4234});
    m_report->setDocumentName(animals ? QStringLiteral("Lista - Animais") : QStringLiteral("Lista - Fazendas"));
}

// Defined here because unique_ptr needs the full types of Rows and TFrmRelatorios to delete them.
ShownRowsReport::~ShownRowsReport() = default;

report::Report& ShownRowsReport::report() const
{
    return *m_report;
}

report::DocumentPtr ShownRowsReport::generate() const
{
    return m_report->generate();
}

void ShownRowsReport::preview()
{
    m_report->Print();
}

bool ShownRowsReport::printToPdf(const QString& fileName) const
{
    return m_report->printToPdf(fileName);
}
