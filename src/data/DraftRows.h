// How a dataset's typed rows become the texts of a draft (TypedDraft.h) and come back: the
// rows of a batch, or the one row being edited, with what a control holds and has not handed
// to its field yet counted as typed.
#pragma once

#include <QList>
#include <QStringList>

namespace ds {
class ClientDataSet;
class Field;
}

namespace drafts {

// A text typed in a control (an edit, a grid's open cell) and not yet handed to its field.
struct Pending {
    int row = -1;                     // the dataset's visible row
    const ds::Field* field = nullptr;
    QString text;                     // as the field would receive it
};

// The rows of `d` with something in one of `typedWhen` (some of `fields`), as the texts of `fields`, written
// as JSON text (an array of arrays of strings) straight from the cells; answers how many.
int typedRows(const ds::ClientDataSet& d, const QList<ds::Field*>& fields, const QList<ds::Field*>& typedWhen,
              const QList<Pending>& pending, QByteArray& json);
// The current row of `d` as the texts of `fields`, what is pending included.
QStringList currentRow(const ds::ClientDataSet& d, const QList<ds::Field*>& fields, const QList<Pending>& pending = {});
// The current row's texts as read, before the edit.
QStringList postedRow(const ds::ClientDataSet& d, const QList<ds::Field*>& fields);

// Appends `rows` to `d` as they were typed, every rule of the fields aside: they have their
// say when the rows are stored. The dataset's guard before a new row stands aside too.
void appendRows(ds::ClientDataSet& d, const QList<ds::Field*>& fields, const QList<QStringList>& rows);
// Types `texts` into the current row of `d`, which is being edited, rules aside.
void putRow(const QList<ds::Field*>& fields, const QStringList& texts);

} // namespace drafts
