/*
 * Makes report pages on request from a plan of band templates and the page arithmetic of the first
 * pass. page() works out which rows a page holds and stamps header, details and footer, while
 * stamp() copies each template, moves it to its place and fills in its field, date or page number.
 * Field texts gather in one shared block and reach the items only at the end of page(), so until
 * then those items are incomplete.
 */
#include "report/Document.h"

#include "report/PageTexts.h"
#include "report/Pipeline.h"

#include <algorithm>

namespace report {

Document::Document(Plan plan, const Pagination& pagination, bool countPending)
    : m_plan(std::move(plan)), m_pages(pagination), m_countPending(countPending)
{
}

QString Document::pageDescription(int number, int count)
{
    QString text;
    text.reserve(32);
    text += QStringView(u"Página ");
    text += QString::number(number);
    text += QStringView(u" de ");
    if (count > 0)
        text += QString::number(count);
    else
        text += QChar(0x2026);
    return text;
}

// One page being made: its items, and the texts read for them, which go into the items once
// the page's block of texts is whole.
struct Document::Stamping {
    PageItems& items;
    int pageIndex;
    PageTexts texts;
};

Page Document::page(int index) const
{
    Page page;
    page.index = index;
    if (m_pages.rows == 0 || index < 0 || index >= m_pages.pageCount)
        return page;   // no data: a blank page

    const PageSetup& s = m_plan.setup;
    const int first = m_pages.firstRow(index);
    const int end = m_pages.endRow(index);
    const size_t detailItems = size_t(end - first) * m_plan.detail.items.size();
    page.items.reserve(m_plan.header.items.size() + m_plan.footer.items.size() + 1 + detailItems);

    // Most fields of a listing are short: a key, a code, a name.
    Stamping stamping{page.items, index, PageTexts(qsizetype(detailItems) * 16, detailItems)};
    Microns y = s.marginTop;
    if (m_plan.header.present) {
        stamp(stamping, m_plan.header, y, first);
        y += m_plan.header.height;
    }
    if (m_plan.detail.present) {
        for (int row = first; row < end; ++row) {
            stamp(stamping, m_plan.detail, y, row);
            y += m_plan.detail.height;
        }
    }
    // The footer hangs from the bottom margin, wherever the rows ended, and its fields read the
    // page's last row; the header's read the first.
    if (m_plan.footer.present)
        stamp(stamping, m_plan.footer, s.paperHeight - s.marginBottom - m_plan.footer.height, end - 1);
    stamping.texts.give(page.items);
    return page;
}

// Template boxes are relative to their band, so each is shifted by the left margin and the band's
// top.
void Document::stamp(Stamping& s, const BandPlan& band, Microns top, int row) const
{
    PageItems& out = s.items;
    const Microns left = m_plan.setup.marginLeft;
    if (band.framed) {
        PageItem& frame = out.emplace_back();
        frame.kind = PageItem::Kind::Frame;
        frame.box = {left, top, m_plan.setup.printableWidth(), band.height};
        frame.weight = band.frameWeight;
        frame.source = band.name;
    }
    for (const ItemTemplate& t : band.items) {
        PageItem& item = out.emplace_back(t.item);
        item.box = item.box.translated(left, top);
        switch (t.source) {
        case ItemTemplate::Source::Fixed:
            break;
        case ItemTemplate::Source::Field: {
            const qsizetype start = s.texts.begin();
            const bool bound = t.pipeline && t.field >= 0;
            if (bound)
                t.pipeline->appendText(row, t.field, s.texts.block());
            // A rule bound to a field is a bar: the field gives its share of the box's width.
            if (item.kind == PageItem::Kind::Rule) {
                const double share = std::clamp(s.texts.since(start).toDouble(), 0.0, 1.0);
                // Adding 0.5 rounds to the nearest micron: a width of 1001 at a share of 0.5 gives
                // 500.5, stored as 501.
                item.box.width = Microns(item.box.width * share + 0.5);
                item.text.clear();
                // The digits served only as a measure; dropped here, they stay out of the page's
                // texts.
                s.texts.drop(start);
            } else if (bound) {
                s.texts.end(start, out.size() - 1);
            }
            break;
        }
        case ItemTemplate::Source::Date:
            item.text = m_plan.date;
            break;
        case ItemTemplate::Source::PageDescription:
            // A count of 0 makes pageDescription() print an ellipsis for the total.
            item.text = pageDescription(s.pageIndex + 1, m_countPending ? 0 : m_pages.pageCount);
            break;
        }
    }
}

} // namespace report
