#include "report/DBText.h"

#include "report/Pipeline.h"

namespace report {

// Starts from an empty text; without a pipeline the index stays -1 and nothing prints.
ItemTemplate DBText::toTemplate() const
{
    ItemTemplate t{textItem(QString()), ItemTemplate::Source::Field, m_pipeline, -1};
    if (m_pipeline)
        t.field = m_pipeline->fieldIndex(m_field);
    return t;
}

} // namespace report
