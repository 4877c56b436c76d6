// What an operator has typed in a registry window and not stored yet: whether a pending
// edit holds changes, how many rows of a batch buffer are typed, and the questions asked
// before any of it is dropped.
#pragma once

#include <QString>

namespace ds { class ClientDataSet; class Field; }

namespace typed {

// Whether the insert or edit of `d` holds typed values; what the bound controls hold is
// handed over first. A value the field refused counts as typed.
bool editHoldsChanges(ds::ClientDataSet& d);

// The rows of a batch buffer with a tag or a farm; an empty row the grid appended is none.
int typedRows(ds::ClientDataSet& buffer, const ds::Field& tag, const ds::Field& farm);

QString discardRowsQuestion(int rows);
QString discardChangesQuestion();

} // namespace typed
