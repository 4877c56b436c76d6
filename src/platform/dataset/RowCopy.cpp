/*
 * Looks up each field's source column once, in the constructor, so that append() works by number
 * for every row. The statement given to append() must therefore have the same columns in the same
 * order.
 */
#include "dataset/RowCopy.h"
#include "dataset/Field.h"
#include "dataset/RowStore.h"
#include "db/Statement.h"

namespace ds {

RowCopy::RowCopy(const std::vector<std::unique_ptr<Field>>& fields, const db::Statement& st, quint32& nextRowId)
    : m_nextRowId(&nextRowId)
{
    m_columns.reserve(fields.size());
    for (const auto& f : fields)
        m_columns.push_back({st.columnIndex(f->fieldName()), f->dataType() == FieldType::Integer});
}

void RowCopy::append(RowStore& to, const db::Statement& st) const
{
    // The new row starts all null, so a skipped column needs no write.
    const int row = to.appendRow((*m_nextRowId)++);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_columns[i];
        if (c.source < 0 || st.isNull(c.source))
            continue;
        if (c.integer)
            to.setInteger(row, int(i), qint32(st.asInt64(c.source)));
        else
            to.setUtf8(row, int(i), st.utf8(c.source));
    }
}

} // namespace ds
