// The one paint function for a page, used by the screen, the thumbnails, the printer and the
// PDF writer: maps micrometres onto the device rectangle where the paper lies.
#pragma once

#include <QFont>
#include <QRectF>
#include <memory>
#include <vector>

#include "report/PageModel.h"
#include "report/PageSetup.h"

class QPainter;

namespace report {

// A stretch of an item's text to mark (a search match).
struct TextMark {
    int item = -1;
    int start = 0;
    int length = 0;
};

class PageRenderer {
public:
    // paper: where the whole sheet lies in the painter's coordinates.
    PageRenderer(const PageSetup& setup, const QRectF& paper);
    ~PageRenderer();
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    void paint(QPainter& painter, const Page& page, const std::vector<TextMark>& marks = {}) const;

    QRectF rectOf(const Box& box) const;
    // Where a stretch of a text item's text lies on the device.
    QRectF markRect(const PageItem& item, int start, int length) const;

private:
    struct Face;

    double px(double microns) const { return microns * m_scale; }
    // The layout font of a text font and its glyphs at this renderer's scale, made once.
    Face& face(const FontSpec& wanted) const;
    // Texts in one font and colour, in drawing order.
    void paintTexts(QPainter& painter, const PageItem* items, size_t count) const;
    void paintTextScaled(QPainter& painter, const PageItem& item, const Face& f) const;
    QString fitText(const PageItem& item, const Face& f, const QString& text, Qt::Alignment align, QRectF& box) const;

    QRectF m_paper;
    double m_scale;   // device pixels per micrometre
    mutable std::vector<std::unique_ptr<Face>> m_faces;
};

} // namespace report
