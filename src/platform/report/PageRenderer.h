// The one paint function for a page, used by the screen, the thumbnails, the printer and the
// PDF writer: maps micrometres onto the device rectangle where the paper lies.
#pragma once

#include <QFont>
#include <QRectF>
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

    void paint(QPainter& painter, const Page& page, const std::vector<TextMark>& marks = {}) const;

    QRectF rectOf(const Box& box) const;
    // Where a stretch of a text item's text lies on the device.
    QRectF markRect(const PageItem& item, int start, int length) const;

private:
    double px(double microns) const { return microns * m_scale; }
    static QFont layoutFont(const FontSpec& spec);
    double textScale(const FontSpec& spec) const;
    void paintText(QPainter& painter, const PageItem& item) const;

    QRectF m_paper;
    double m_scale;   // device pixels per micrometre
};

} // namespace report
