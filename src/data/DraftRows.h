// How a dataset's typed rows become the texts of a draft (TypedDraft.h) and come back: the
// rows of a batch, or the one row being edited, with what a control holds and has not handed
// to its field yet counted as typed.
#pragma once

#include <QList>
#include <QStringList>
#include <string_view>
#include <vector>

#include "dataset/RowsSnapshot.h"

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

// The rows of a batch as they are at one moment, taken from its cells at the price of copying
// their bytes, and made into the draft's text later, on whichever thread writes it.
class TypedRows {
public:
    // The rows of `d`, as the texts of `fields`, what is pending included; a row counts as
    // typed when one of `typedWhen` (some of `fields`) holds something.
    TypedRows(const ds::ClientDataSet& d, const QList<ds::Field*>& fields, const QList<ds::Field*>& typedWhen,
              const QList<Pending>& pending);

    // Whether any row is typed: stops at the first.
    bool any() const;
    // The typed rows as JSON text (an array of arrays of strings); answers how many.
    int toJson(QByteArray& json) const;

private:
    struct Typed {
        int row;
        int column;
        QByteArray utf8;
    };
    // Fills `cells` with the texts of `row`; false when none of the typed columns holds one.
    bool read(int row, std::vector<std::string_view>& cells, std::vector<QByteArray>& numbers) const;

    ds::RowsSnapshot m_rows;
    std::vector<int> m_fields;         // the dataset's field of each column
    std::vector<int> m_typedColumns;   // the columns that make a row typed
    std::vector<Typed> m_pending;
};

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
