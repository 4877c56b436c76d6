/*
 * Turns the report's settings, its child bands and the pipeline's row count into a Document.
 * plan() takes a snapshot of the bands, and paginate() derives the pages from the heights left on
 * the paper and the rows. generate() opens the pipeline and counts everything; generateAtHand()
 * opens it but may settle for the rows already read; completed() counts without opening, so it
 * relies on an earlier call having done so.
 */
#include "report/Report.h"

#include <QDate>
#include <QLocale>
#include <algorithm>

#include "report/Element.h"
#include "report/Pipeline.h"
#include "report/PreviewDialog.h"
#include "report/PrintOutput.h"

namespace report {

namespace {

// The empty space right of a box: up to the nearest object beside it in the band, or to the
// band's right edge.
Microns roomRightOf(const Element* of, const std::vector<Element*>& band, Microns bandWidth)
{
    const Box& box = of->box();
    Microns edge = bandWidth;
    // Objects matter here when they share some height with the box and reach past its right edge.
    // In a band 190000 wide, a box ending at 50000 with a neighbour starting at 80000 gets 30000;
    // a neighbour that already overlaps the box leaves 0.
    for (const Element* e : band) {
        const Box& other = e->box();
        if (e != of && other.top < box.bottom() && box.top < other.bottom() && other.right() > box.right())
            edge = std::min(edge, std::max(box.right(), other.left));
    }
    // A box that sticks out of the band would give a negative room, so it is held at 0.
    return std::max(0, edge - box.right());
}

BandPlan planOf(const Band* band, Microns width)
{
    BandPlan plan;
    if (!band)
        return plan;
    plan.present = true;
    plan.height = band->height();
    plan.framed = band->framed();
    plan.frameWeight = band->frameWeight();
    plan.name = lastingName(band->objectName());
    const std::vector<Element*> elements = band->elements();
    for (const Element* e : elements) {
        ItemTemplate& t = plan.items.emplace_back(e->toTemplate());
        // A left-aligned text kept to its box may run on into the empty space after it.
        if (t.item.kind == PageItem::Kind::Text && t.item.clip
            && !(t.item.alignment & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)))
            t.item.room = roomRightOf(e, elements, width);
    }
    return plan;
}

} // namespace

Report::Report(QObject* parent) : QObject(parent) {}

Band* Report::band(Band::Kind kind) const
{
    for (QObject* child : children())
        if (auto* b = qobject_cast<Band*>(child); b && b->kind() == kind)
            return b;
    return nullptr;
}

Document::Plan Report::plan() const
{
    Document::Plan plan;
    plan.setup = m_setup;
    plan.name = m_documentName;
    const Microns width = m_setup.printableWidth();
    plan.header = planOf(band(Band::Kind::PageHeader), width);
    plan.detail = planOf(band(Band::Kind::Detail), width);
    plan.footer = planOf(band(Band::Kind::PageFooter), width);
    plan.date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    return plan;
}

DocumentPtr Report::paginate(Document::Plan plan, int rows, bool countPending) const
{
    const Microns space = m_setup.printableHeight() - plan.header.height - plan.footer.height;
    Pagination pages = Pagination::compute(rows, space, plan.detail.present ? plan.detail.height : 0);
    // With 130 rows at hand and 40 to a page, 3 pages and 120 rows are kept, and the other 10 wait
    // for completed(). Fewer rows than one page stay as computed, since rounding down would leave
    // no page.
    if (countPending && pages.rows >= pages.rowsPerPage) {
        // Only whole pages: the last one at hand may not be the last of the report.
        pages.pageCount = pages.rows / pages.rowsPerPage;
        pages.rows = pages.pageCount * pages.rowsPerPage;
    }
    // The plan is moved from here on, so its heights have to be read before this line.
    return std::make_shared<const Document>(std::move(plan), pages, countPending);
}

DocumentPtr Report::generate() const
{
    if (m_pipeline)
        m_pipeline->open();
    return completed();
}

DocumentPtr Report::completed() const
{
    // Without a pipeline the detail band prints once.
    const int rows = m_pipeline ? m_pipeline->rowCount() : 1;
    return paginate(plan(), rows, false);
}

DocumentPtr Report::generateAtHand() const
{
    if (m_pipeline)
        m_pipeline->open();
    if (!m_pipeline || m_pipeline->rowCountAtHand())
        return completed();
    return paginate(plan(), m_pipeline->rowsAtHand(), true);
}

void Report::Print()
{
    if (m_device == Device::Printer) {
        printWithDialog(generate(), 0, nullptr);
        return;
    }
    // The callback lets the preview replace a pending document with the counted one. It may
    // capture this because the preview is a local, run modally within this call.
    PreviewDialog preview(generateAtHand(), m_preview, nullptr, [this] { return completed(); });
    preview.exec();
}

bool Report::printToPdf(const QString& fileName) const
{
    return writePdf(*generate(), fileName);
}

} // namespace report
