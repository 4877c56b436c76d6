/*
 * Finds out whether typed work would be lost, by pushing what the controls hold into the fields
 * and then reading the dataset. Asking can therefore change the record being edited. A refusal
 * during that push counts as typed work, because the text is still in its control.
 */
#include "views/TypedWork.h"
#include "dataset/ClientDataSet.h"

namespace typed {

namespace {
bool blank(const QVariant& v)
{
    // Zero is not blank: its text is "0".
    return !v.isValid() || v.isNull() || v.toString().isEmpty();
}

// Hands what the controls hold to the fields; false when a field refused it.
bool handOver(ds::ClientDataSet& d)
{
    if (!d.isEditing())
        return true;
    try {
        d.UpdateRecord();
        return true;
    } catch (...) {
        return false;
    }
}
} // namespace

bool editHoldsChanges(ds::ClientDataSet& d)
{
    if (!d.isEditing())
        return false;
    if (!handOver(d))
        return true;
    const bool inserting = d.State() == ds::DataSetState::Insert;
    const int row = d.RecNo();
    for (int f = 0; f < d.fieldCount(); ++f) {
        const QVariant now = d.valueAt(row, f);
        const QVariant posted = d.postedValueAt(row, f);
        // In an insert a filled field is enough. In an edit null and "" count as equal, while 5
        // against blank or 5 against 6 is a change.
        if (inserting ? !blank(now) : (blank(now) != blank(posted) || (!blank(now) && now != posted)))
            return true;
    }
    return false;
}

int typedRows(ds::ClientDataSet& buffer, const ds::Field& tag, const ds::Field& farm)
{
    if (!buffer.Active())
        return 0;
    const bool refused = !handOver(buffer);
    int rows = 0;
    for (int r = 0; r < buffer.visibleRowCount(); ++r)
        if (!blank(buffer.valueAt(r, tag.index())) || !blank(buffer.valueAt(r, farm.index())))
            ++rows;
    // A cell whose value the field refused still holds what was typed.
    if (refused && rows == 0)
        rows = 1;
    return rows;
}

QString discardRowsQuestion(int rows)
{
    if (rows == 1)
        return QStringLiteral("Descartar o registro digitado?");
    return QStringLiteral("Descartar os %1 registros digitados?").arg(rows);
}

QString discardChangesQuestion()
{
    return QStringLiteral("Descartar as alterações?");
}

} // namespace typed
