/*
 * Copies one farm into several rows of the batch buffer in two steps: plan works on row numbers
 * alone, and fillFarm then moves through the buffer and writes.
 */
#include "views/FillDown.h"
#include "data/UDados.h"

#include <algorithm>

namespace filldown {

// Rows 3 and 5 selected give source 2 and targets 3 and 5. Rows 0 and 3 give source 0 and target
// 3. Row 0 alone gives no source and no targets.
Plan plan(const std::vector<int>& selected, int current)
{
    Plan p;
    std::vector<int> rows = selected.empty() ? std::vector<int>{current} : selected;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.front() > 0) {
        p.source = rows.front() - 1;
    } else if (rows.size() > 1) {
        p.source = rows.front();
        rows.erase(rows.begin());
    } else {
        return p;
    }
    // The current row first: it is the one being typed, and leaving it posts it.
    const auto at = std::find(rows.begin(), rows.end(), current);
    // Brings the current row to the front and keeps the others in order: 2, 5, 7 with 5 current
    // becomes 5, 2, 7.
    if (at != rows.end())
        std::rotate(rows.begin(), at, at + 1);
    p.targets = std::move(rows);
    return p;
}

bool fillFarm(TDmDados& dm, const Plan& p)
{
    ds::ClientDataSet* buffer = dm.cdsAnimalTemp;
    ds::Field* fazenda = dm.cdsAnimalTempFAZENDA;
    if (p.source < 0 || p.targets.empty() || p.source >= buffer->RecordCount())
        return false;
    const int farm = buffer->valueAt(p.source, fazenda->index()).toInt();
    if (farm <= 0)
        return false;
    const int current = buffer->RecNo();
    TDmDados::FarmLookupBatch lookups(dm, TDmDados::FarmLookupBatch::TellUnknown);
    for (const int row : p.targets) {
        if (row != buffer->RecNo()) {
            // A row past the end is skipped, since posting may leave the buffer shorter than the
            // plan assumed.
            if (row >= buffer->RecordCount())
                continue;
            buffer->setRecNo(row);
        }
        // A row already being edited stays in that edit, so what was typed in its other fields is
        // kept.
        if (!buffer->isEditing())
            buffer->Edit();
        fazenda->setAsInteger(farm);
        if (row != current)
            buffer->Post();
    }
    if (buffer->RecNo() != current && current < buffer->RecordCount())
        buffer->setRecNo(current);
    return true;
}

} // namespace filldown
