/*
 * Feeds a report from the client dataset behind a data source, looking the dataset up afresh on
 * each call. open() readies the dataset and the field definitions; fieldIndex() then turns a field
 * name into the dataset's own field index, which text() and appendText() take as their column. The
 * row counts can be asked with no dataset or a closed one, and answer 0.
 */
#include "reports/DataSetPipeline.h"

#include "dataset/CellText.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSource.h"

ds::ClientDataSet* DataSetPipeline::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void DataSetPipeline::open()
{
    ds::ClientDataSet* d = dataSet();
    if (!d)
        return;
    if (!d->Active())
        d->Open();
    // Definitions already there win, which also keeps a second open() from adding the fields
    // twice.
    if (!m_fields.empty())
        return;
    for (const auto& f : d->fields()) {
        const bool integer = f->dataType() == ds::FieldType::Integer;
        m_fields.push_back({f->fieldName(), f->displayLabel(),
                            integer ? report::PipelineField::Type::Integer : report::PipelineField::Type::String,
                            integer ? Qt::AlignRight : Qt::AlignLeft, f->size(), f->size()});
    }
}

int DataSetPipeline::rowCount() const
{
    ds::ClientDataSet* d = dataSet();
    // While rows still arrive, the count statement tells how many the list will hold.
    if (!d || !d->Active())
        return 0;
    return d->expectedRowCount();
}

bool DataSetPipeline::rowCountAtHand() const
{
    // Without an open dataset rowCount() is 0 at once, so the count is at hand then too.
    ds::ClientDataSet* d = dataSet();
    return !d || !d->Active() || d->rowCountKnown();
}

int DataSetPipeline::rowsAtHand() const
{
    ds::ClientDataSet* d = dataSet();
    return d && d->Active() ? d->visibleRowCount() : 0;
}

int DataSetPipeline::fieldIndex(const QString& name) const
{
    ds::ClientDataSet* d = dataSet();
    if (!d)
        return -1;
    // A field reaches a report only through a definition, when the pipeline has any.
    if (!m_fields.empty()
        && std::none_of(m_fields.begin(), m_fields.end(), [&](const report::PipelineField& f) {
               return f.fieldName.compare(name, Qt::CaseInsensitive) == 0;
           }))
        return -1;
    // The index is the field's place in the dataset, not in m_fields, whose order may differ.
    const ds::Field* f = d->findField(name);
    return f ? f->index() : -1;
}

QString DataSetPipeline::text(int row, int field) const
{
    ds::ClientDataSet* d = dataSet();
    d->fetchUpTo(row);   // a page needs its rows, however far the list has arrived
    return d->textAt(row, field);
}

void DataSetPipeline::appendText(int row, int field, QString& out) const
{
    ds::ClientDataSet* d = dataSet();
    d->fetchUpTo(row);
    ds::appendCellText(d->cellAt(row, field), out);
}
