// A generated report: the result of the first pass (page count) and the means of the second,
// which makes any page's items on demand from the pipeline. Nothing is rendered here, and no
// page is kept, so a report of a million rows costs only its layout.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "report/ItemTemplate.h"
#include "report/PageModel.h"
#include "report/PageSetup.h"
#include "report/Pagination.h"

namespace report {

// A band as the generator stamps it: its height, frame and object templates.
struct BandPlan {
    bool present = false;
    Microns height = 0;
    bool framed = false;
    double frameWeight = 0;
    QString name;
    std::vector<ItemTemplate> items;
};

class Document {
public:
    struct Plan {
        PageSetup setup;
        QString name;
        BandPlan header, detail, footer;
        QString date;   // the current date as printed
    };

    // countPending: the pagination covers only the rows at hand (whole pages of them); the
    // page count is not known yet and page descriptions say so.
    Document(Plan plan, const Pagination& pagination, bool countPending = false);

    const PageSetup& pageSetup() const { return m_plan.setup; }
    const QString& name() const { return m_plan.name; }
    int pageCount() const { return m_pages.pageCount; }
    int rowCount() const { return m_pages.rows; }
    int rowsPerPage() const { return m_pages.rowsPerPage; }
    bool countPending() const { return m_countPending; }

    // The items of one page (0-based), made now.
    Page page(int index) const;

    // "Página 2 de 5"; with a count below 1 (not known yet), "Página 2 de …".
    static QString pageDescription(int number, int count);

private:
    struct Stamping;
    void stamp(Stamping& s, const BandPlan& band, Microns top, int row) const;

    Plan m_plan;
    Pagination m_pages;
    bool m_countPending = false;
};

using DocumentPtr = std::shared_ptr<const Document>;

} // namespace report
