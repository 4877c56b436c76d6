#include "data/DraftRows.h"
#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"

#include <QScopedValueRollback>
#include <algorithm>

namespace drafts {

namespace {
QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

QString cell(const ds::ClientDataSet& d, int row, const ds::Field* f, const QList<Pending>& pending)
{
    for (const Pending& p : pending)
        if (p.row == row && p.field == f)
            return p.text;
    return text(d.valueAt(row, f->index()));
}
} // namespace

QList<QStringList> typedRows(const ds::ClientDataSet& d, const QList<ds::Field*>& fields,
                             const QList<ds::Field*>& typedWhen, const QList<Pending>& pending)
{
    QList<QStringList> rows;
    if (!d.Active())
        return rows;
    for (int r = 0; r < d.visibleRowCount(); ++r) {
        const bool typed = std::any_of(typedWhen.begin(), typedWhen.end(),
                                       [&](const ds::Field* f) { return !cell(d, r, f, pending).isEmpty(); });
        if (!typed)
            continue;
        QStringList texts;
        texts.reserve(fields.size());
        for (const ds::Field* f : fields)
            texts << cell(d, r, f, pending);
        rows << texts;
    }
    return rows;
}

QStringList currentRow(const ds::ClientDataSet& d, const QList<ds::Field*>& fields, const QList<Pending>& pending)
{
    QStringList texts;
    for (const ds::Field* f : fields)
        texts << cell(d, d.RecNo(), f, pending);
    return texts;
}

QStringList postedRow(const ds::ClientDataSet& d, const QList<ds::Field*>& fields)
{
    QStringList texts;
    for (const ds::Field* f : fields)
        texts << text(d.postedValueAt(d.RecNo(), f->index()));
    return texts;
}

void appendRows(ds::ClientDataSet& d, const QList<ds::Field*>& fields, const QList<QStringList>& rows)
{
    ds::ControlsDisabled quiet(&d);
    // A row may come without its farm: the guard that waits for one before the next row
    // stands aside, as Salvar asks for the missing ones.
    const QScopedValueRollback<std::function<void(ds::ClientDataSet&)>> guardAside(d.BeforeInsert, nullptr);
    for (const QStringList& row : rows) {
        d.Append();
        putRow(fields, row);
        d.Post();
    }
}

void putRow(const QList<ds::Field*>& fields, const QStringList& texts)
{
    for (int c = 0; c < fields.size() && c < texts.size(); ++c) {
        ds::Field* field = fields[c];
        if (texts[c].isEmpty() && field->asString().isEmpty())
            continue;
        const QScopedValueRollback<std::function<void(ds::Field&)>> ruleAside(field->onValidate, nullptr);
        field->setAsString(texts[c]);
    }
}

} // namespace drafts
