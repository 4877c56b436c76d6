/*
 * Shows a document's pages stacked vertically in a scroll area and paints just those that reach
 * into the window. All geometry is derived from the zoom mode, the window size and the paper, so
 * updateScrollBars has to run whenever one of them or the document changes. When the user scrolls,
 * scrollContentsBy works out the current page from the bar; code that sets the bar itself raises
 * m_scrolling meanwhile, so that the page it chose stays current. Pages are fetched from the
 * document on first need and cached until another document is set.
 */
#include "report/PageView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "report/PageRenderer.h"

namespace report {

PageView::PageView(DocumentPtr doc, QWidget* parent) : QAbstractScrollArea(parent), m_doc(std::move(doc))
{
    // Always there, so that fitting the page width does not make it come and go.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(QStringLiteral("Páginas do relatório"));
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

void PageView::setDocument(DocumentPtr doc)
{
    m_doc = std::move(doc);
    m_pages.clear();
    m_hit = {};
    // Read before updateScrollBars, since a shorter document's range may clamp the bar.
    const int value = verticalScrollBar()->value();
    updateScrollBars();
    m_scrolling = true;
    verticalScrollBar()->setValue(value);
    m_scrolling = false;
    setCurrent(std::clamp(m_current, 0, m_doc->pageCount() - 1));
    viewport()->update();
}

void PageView::setZoom(ZoomMode mode, int percentage)
{
    // Keep the same spot of the current page at the top after the zoom.
    const int page = m_current;
    // The offset is kept as a fraction of the pitch: with a pitch of 1000, page 2 and the bar at
    // 2250, it is 0.25; if the pitch becomes 2000, the bar goes to 4000 + 500 = 4500.
    const double within = pitch() > 0
        ? double(verticalScrollBar()->value() - qint64(page) * pitch()) / pitch() : 0.0;
    m_mode = mode;
    m_percentage = std::clamp(percentage, 10, 800);
    updateScrollBars();
    m_scrolling = true;
    verticalScrollBar()->setValue(int(qint64(page) * pitch() + std::lround(within * pitch())));
    m_scrolling = false;
    viewport()->update();
    emit zoomChanged();
}

double PageView::pageWidth() const
{
    const PageSetup& s = m_doc->pageSetup();
    switch (m_mode) {
    case ZoomMode::PageWidth:
        return std::max(1, viewport()->width());
    case ZoomMode::WholePage:
        // The width at which the page is as high as the window: for A4 in a window 990 pixels
        // high, 990 * 210000 / 297000 = 700.
        return std::max(1.0, double(viewport()->height()) * s.paperWidth / s.paperHeight);
    case ZoomMode::Percentage:
        break;
    }
    return std::max(1.0, s.paperWidth / kMicronsPerInch * logicalDpiX() * m_percentage / 100.0);
}

int PageView::pageHeight() const
{
    const PageSetup& s = m_doc->pageSetup();
    return std::max(1, int(std::lround(pageWidth() * s.paperHeight / s.paperWidth)));
}

int PageView::zoomPercentage() const
{
    const double lifeSize = m_doc->pageSetup().paperWidth / kMicronsPerInch * logicalDpiX();
    return int(std::lround(pageWidth() * 100.0 / lifeSize));
}

QRect PageView::pageRect(int index) const
{
    const int w = int(std::lround(pageWidth()));
    // A page narrower than the window is centred (700 in 1000 starts at 150); a wider one follows
    // the horizontal bar.
    const int x = w < viewport()->width() ? (viewport()->width() - w) / 2 : -horizontalScrollBar()->value();
    // Relative to the viewport, so negative once the page's top has scrolled off; 64 bits keep the
    // product from overflowing in long documents.
    const qint64 y = qint64(index) * pitch() - verticalScrollBar()->value();
    return QRect(x, int(y), w, pageHeight());
}

void PageView::updateScrollBars()
{
    const int n = m_doc->pageCount();
    // No gap follows the last page.
    const qint64 total = qint64(n) * pitch() - kGap;
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, int(std::clamp<qint64>(total - viewport()->height(), 0, INT_MAX)));
    v->setPageStep(viewport()->height());
    v->setSingleStep(std::max(20, pageHeight() / 20));
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, std::max(0, int(std::lround(pageWidth())) - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(20);
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const int page = m_current;
    updateScrollBars();
    // In the fitting modes the page height may have changed with the window, so the old bar value
    // could point into another page; the view returns to the top of the page saved above.
    if (m_mode != ZoomMode::Percentage) {
        m_scrolling = true;
        verticalScrollBar()->setValue(int(qint64(page) * pitch()));
        m_scrolling = false;
    }
}

int PageView::pageAtViewport() const
{
    // The page under a point half a page (or half the window) below the top edge.
    const qint64 y = verticalScrollBar()->value() + std::min(viewport()->height(), pitch()) / 2;
    // With a pitch of 1000 and a window 600 high, the point lies 300 below the top edge, so page 1
    // becomes current at bar value 700.
    return int(std::clamp<qint64>(y / pitch(), 0, m_doc->pageCount() - 1));
}

void PageView::setCurrent(int index)
{
    if (index == m_current)
        return;
    m_current = index;
    emit currentPageChanged(index);
}

void PageView::scrollContentsBy(int, int)
{
    if (!m_scrolling)
        setCurrent(pageAtViewport());
    // Nothing is shifted on screen; the pages are repainted at their new positions.
    viewport()->update();
}

void PageView::goToPage(int index)
{
    // Callers may pass an index one past either end; std::clamp needs a document of at least one
    // page.
    index = std::clamp(index, 0, m_doc->pageCount() - 1);
    m_scrolling = true;
    verticalScrollBar()->setValue(int(std::min<qint64>(qint64(index) * pitch(), INT_MAX)));
    m_scrolling = false;
    // Set explicitly, because the bar may stop short of the last pages' tops and the page under it
    // would then be another.
    setCurrent(index);
    viewport()->update();
}

void PageView::showHit(const SearchHit& hit)
{
    m_hit = hit;
    if (hit.found()) {
        // Scrolls first: pageRect below depends on the bar's new value.
        goToPage(hit.at.page);
        const Page& page = pageAt(hit.at.page);
        const QRect paper = pageRect(hit.at.page);
        const PageRenderer renderer(m_doc->pageSetup(), paper);
        const QRect mark = renderer.markRect(page.items[size_t(hit.at.item)], hit.at.start, hit.length)
                               .toAlignedRect();
        // Bring the mark into view with some room around it, staying on its page.
        const int margin = viewport()->height() / 4;
        m_scrolling = true;
        // With a window 800 high the margin is 200: a mark ending at 700 is scrolled up by 100.
        if (mark.bottom() + margin > viewport()->height())
            verticalScrollBar()->setValue(verticalScrollBar()->value() + mark.bottom() + margin - viewport()->height());
        if (mark.left() < 0 || mark.right() > viewport()->width())
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + mark.center().x() - viewport()->width() / 2);
        m_scrolling = false;
    }
    viewport()->update();
}

const Page& PageView::pageAt(int index) const
{
    if (Page* cached = m_pages.object(index))
        return *cached;
    auto* page = new Page(m_doc->page(index));
    // The cache takes ownership, so the reference returned holds only until the page is evicted or
    // the cache cleared.
    m_pages.insert(index, page);
    return *page;
}

void PageView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::TextAntialiasing);
    m_painted = {-1, -1};
    const int n = m_doc->pageCount();
    const int first = int(std::clamp<qint64>(verticalScrollBar()->value() / pitch(), 0, n - 1));
    for (int i = first; i < n; ++i) {
        const QRect r = pageRect(i);
        if (r.top() >= viewport()->height())
            break;
        if (m_painted.first < 0)
            m_painted.first = i;
        m_painted.second = i;
        painter.fillRect(r, Qt::white);
        std::vector<TextMark> marks;
        if (m_hit.found() && m_hit.at.page == i)
            marks.push_back({m_hit.at.item, m_hit.at.start, m_hit.length});
        PageRenderer(m_doc->pageSetup(), r).paint(painter, pageAt(i), marks);
    }
    // Ended before the signal, so that slots run with no painter active on the viewport.
    painter.end();
    emit painted();
}

void PageView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const int step = event->angleDelta().y() > 0 ? 10 : -10;
        // Starts from the percentage in effect, so zooming out of a fitting mode continues from
        // the size on screen: 137 becomes 147.
        setZoom(ZoomMode::Percentage, zoomPercentage() + step);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PageView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Home:
        goToPage(0);
        return;
    case Qt::Key_End:
        goToPage(m_doc->pageCount() - 1);
        return;
    case Qt::Key_PageUp:
        goToPage(m_current - 1);
        return;
    case Qt::Key_PageDown:
        goToPage(m_current + 1);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

} // namespace report
