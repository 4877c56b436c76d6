// What became of a move or a delete of many animals at once: every animal written in one
// transaction, or none, and then the first animal that stopped it and why.
#pragma once

#include <QString>

struct HerdOutcome {
    enum class Kind {
        Done,         // every animal moved or deleted, and committed
        RowChanged,   // an animal is no longer as the operator saw it: another operator changed or moved it
        RowGone,      // an animal another operator deleted meanwhile
        FarmGone,     // the farm the animals were moved to is gone
    };

    Kind kind = Kind::Done;
    int rows = 0;       // Done: the animals written
    int animal = 0;     // RowChanged, RowGone: the animal's key
    QString tag;        // its tag as the operator saw it
    int farm = 0;       // FarmGone: the farm's key

    bool done() const { return kind == Kind::Done; }
};
