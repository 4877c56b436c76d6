/*
 * Works out a column's caption and alignment from its own settings first, then from its field when
 * one is set.
 */
#include "ui/GridColumn.h"
#include "dataset/Field.h"

namespace ui {

QString GridColumn::caption() const
{
    if (!m_caption.isEmpty())
        return m_caption;
    return m_field ? m_field->displayLabel() : m_fieldName;
}

bool GridColumn::alignRight() const
{
    if (m_editor == Editor::Number)
        return true;
    return m_field && m_field->dataType() == ds::FieldType::Integer;
}

} // namespace ui
