// The pages of a report one below the other at a zoom, drawing only the pages that are on
// screen and making each one's items only when it comes into view.
#pragma once

#include <QAbstractScrollArea>
#include <QCache>

#include "report/Document.h"
#include "report/PreviewSettings.h"
#include "report/TextSearch.h"

namespace report {

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PageView(DocumentPtr doc, QWidget* parent = nullptr);

    // The same report with its pages counted: the page on screen stays.
    void setDocument(DocumentPtr doc);

    void setZoom(ZoomMode mode, int percentage = 100);
    ZoomMode zoomMode() const { return m_mode; }
    // The zoom in effect, in per cent of life size on this screen.
    int zoomPercentage() const;

    int currentPage() const { return m_current; }
    void goToPage(int index);

    // Marks a match and scrolls it into view; an invalid hit clears the mark.
    void showHit(const SearchHit& hit);
    const SearchHit& hit() const { return m_hit; }

    // The pages drawn by the last paint (first, last; -1 when none), for checks of laziness.
    QPair<int, int> lastPaintedPages() const { return m_painted; }
    // Where a page lies in the viewport.
    QRect pageRect(int index) const;

signals:
    void currentPageChanged(int index);
    // A paint of the pages has ended.
    void painted();
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double pageWidth() const;       // pixels
    int pageHeight() const;
    int pitch() const { return pageHeight() + kGap; }
    void updateScrollBars();
    void setCurrent(int index);
    int pageAtViewport() const;
    const Page& pageAt(int index) const;

    static constexpr int kGap = 6;   // between two pages; there is none around them

    DocumentPtr m_doc;
    ZoomMode m_mode = ZoomMode::PageWidth;
    int m_percentage = 100;
    int m_current = 0;
    bool m_scrolling = false;         // moving on purpose: the current page is already set
    SearchHit m_hit;
    QPair<int, int> m_painted{-1, -1};
    mutable QCache<int, Page> m_pages{16};
};

} // namespace report
