// The checks that keep farms and animals whole on any database, also one made without the
// reference from ANIMAL.FAZENDA to FAZENDA.ID, and with several operators at once. They run
// in the transaction that writes the row: a farm is deleted only while it has no animal,
// an animal is stored only on a farm that still exists. Both sides lock the farm row, so a
// delete and an animal save on the same farm run one after the other, never interleaved.
// A refusal reads as a foreign-key violation, as it would on a database that has the key.
// Where the database has that key, its own check does all this, waits included, and the
// guards stand aside: no farm lock, no extra round trip.
#pragma once

#include "dataset/DataSetProvider.h"

namespace db { class Connection; }
class CatalogueFacts;

namespace integrity {

// For the farms' provider: refuses the delete of a farm that has animals.
ds::DataSetProvider::RowCheckFactory farmDeleteGuard(db::Connection& conn, CatalogueFacts& facts, int idField);

// For the animals' provider: refuses an animal whose farm is gone. Each farm is locked
// once per apply, however many of its animals are written.
ds::DataSetProvider::RowCheckFactory animalFarmGuard(db::Connection& conn, CatalogueFacts& facts, int fazendaField);

} // namespace integrity
