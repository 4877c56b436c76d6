// The first pass: how many detail rows fit on a page and how many pages the rows take. Bands
// have fixed heights and nothing wraps, so this is arithmetic and touches no row.
#pragma once

#include <algorithm>

#include "report/Units.h"

namespace report {

struct Pagination {
    int rows = 0;
    int rowsPerPage = 1;
    int pageCount = 1;

    // space: the height between the page header and the page footer.
    static Pagination compute(int rows, Microns space, Microns detailHeight)
    {
        Pagination p;
        p.rows = std::max(rows, 0);
        // A detail band taller than the space still prints, one per page.
        p.rowsPerPage = detailHeight > 0 ? std::max(1, space / detailHeight) : std::max(1, p.rows);
        p.pageCount = p.rows == 0 ? 1 : (p.rows + p.rowsPerPage - 1) / p.rowsPerPage;
        return p;
    }

    int firstRow(int page) const { return std::min(rows, page * rowsPerPage); }
    int endRow(int page) const { return std::min(rows, (page + 1) * rowsPerPage); }
};

} // namespace report
