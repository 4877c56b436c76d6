/*
 * Copies the current row's values by field position and later sets them again one by one, over the
 * stored row or on a new one. No names are kept, so the dataset must have the same fields in the
 * same order at both moments.
 */
#include "data/TypedRow.h"
#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"

#include <QScopedValueRollback>

TypedRow::TypedRow(const ds::ClientDataSet& d, const ds::Field& key, bool wasNew)
    : m_key(int(d.valueAt(d.RecNo(), key.index()).toInt())), m_wasNew(wasNew)
{
    m_values.reserve(size_t(d.fieldCount()));
    for (int f = 0; f < d.fieldCount(); ++f)
        m_values.push_back(d.valueAt(d.RecNo(), f));
}

void TypedRow::keep(ds::ClientDataSet& d, const ds::Field& key, bool reload) const
{
    d.RevertRecord();
    if (reload)
        reloadAt(d, key, m_key);
    // A row that is gone, or was never stored, is typed in again as a new one.
    if (!m_wasNew && !d.IsEmpty() && key.asInteger() == m_key)
        d.Edit();
    else
        d.Append();
    for (int f = 0; f < d.fieldCount(); ++f) {
        // An appended row must not take over the old row's key.
        if (f == key.index() && d.State() != ds::DataSetState::Edit)
            continue;
        ds::Field* field = d.field(f);
        // Restored after each field, even when setValue throws. A farm lookup running here could
        // abort halfway, with the remaining fields not yet typed in.
        const QScopedValueRollback<std::function<void(ds::Field&)>> ruleAside(field->onValidate, nullptr);
        field->setValue(m_values[size_t(f)]);
    }
}

void reloadAt(ds::ClientDataSet& d, const ds::Field& keyField, int key)
{
    d.Close();
    d.Open();
    const int row = d.locate(keyField.index(), QVariant(key));
    if (row >= 0)
        d.setRecNo(row);
}
