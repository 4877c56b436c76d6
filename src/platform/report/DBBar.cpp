#include "report/DBBar.h"

#include "report/Pipeline.h"

namespace report {

// Resolves the field name to an index once per template; without a pipeline it stays -1, giving
// share 0.
ItemTemplate DBBar::toTemplate() const
{
    PageItem item = baseItem(PageItem::Kind::Rule);
    item.weight = m_weight;
    ItemTemplate t{item, ItemTemplate::Source::Field, m_pipeline, -1};
    if (m_pipeline)
        t.field = m_pipeline->fieldIndex(m_field);
    return t;
}

} // namespace report
