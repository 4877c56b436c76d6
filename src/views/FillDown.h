// Fill-down in the batch grid, as a spreadsheet's Ctrl+D: the farm of the row above goes
// into the current row, or into every selected row (from the top selected row itself when it
// is the first row), through the farm lookup as typing does.
#pragma once

#include <vector>

class TDmDados;

namespace filldown {

struct Plan {
    int source = -1;            // the buffer row whose farm is copied; -1: none above
    std::vector<int> targets;   // the rows that take it, the current one first
};

// From the rows selected (ascending; the current row when none is) and the current row.
Plan plan(const std::vector<int>& selected, int current);

// Writes the source row's farm into the targets; the current row stays current and is not
// posted. Answers false, writing nothing, when the source row has no farm. A farm the
// lookup refuses (deleted meanwhile) is told by it and aborts.
bool fillFarm(TDmDados& dm, const Plan& plan);

} // namespace filldown
