// What became of an operation an operator started on the register (store a batch, one
// animal or a farm; delete a farm or an animal): the window turns it into its notice or
// question. An operation that was not Stored or FoundStored wrote nothing (InDoubt: not
// known yet).
#pragma once

#include "data/DuplicateTags.h"

struct SaveOutcome {
    enum class Kind {
        Stored,            // written and committed; for a delete, deleted
        Incomplete,        // a batch row lacks its tag or its farm; the row is the current one
        DuplicatesFound,   // tags another animal carries, or repeated in the batch
        NameTaken,         // a stored farm has the new farm's name
        NameNear,          // another farm's name is the farm's name but for case, accents or blanks
        FarmGone,          // the database refused an animal whose farm is gone
        FarmHasAnimals,    // a farm with animals was not deleted
        Refused,           // the stored row was no longer as read: another operator changed or deleted it
        // The link was lost before the commit's answer came, so whether it was stored is not
        // known yet; what was typed is kept, and the next try finds out before it writes.
        InDoubt,
        // A save left in doubt, found out once attached again: it was stored (the typed
        // work is dropped as after a save), or it was not (the typed work is kept).
        FoundStored,
        FoundNotStored,
    };

    Kind kind = Kind::Stored;
    int farm = 0;                   // FarmGone: the farm's key
    int otherAnimal = 0;            // DuplicatesFound for one animal: the key of one that carries the tag
    QString otherFarm;              // NameNear: that farm's name as stored
    int storedRows = 0;             // Stored batch: the animals stored
    int keptRows = 0;               // Stored batch with NewOnly: the rows left in the buffer
    duplicates::Found duplicates;   // DuplicatesFound for a batch

    bool stored() const { return kind == Kind::Stored; }
    static SaveOutcome of(Kind kind)
    {
        SaveOutcome o;
        o.kind = kind;
        return o;
    }
};
