#include "report/PageRenderer.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>

namespace report {

namespace {
const QColor kMarkColour(255, 235, 59);
}

PageRenderer::PageRenderer(const PageSetup& setup, const QRectF& paper, const QPaintDevice* device)
    : m_paper(paper), m_scale(paper.width() / setup.paperWidth), m_device(device)
{
}

QRectF PageRenderer::rectOf(const Box& box) const
{
    return {m_paper.left() + px(box.left), m_paper.top() + px(box.top), px(box.width), px(box.height)};
}

QFont PageRenderer::fontOf(const FontSpec& spec) const
{
    QFont font(spec.family);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    // Qt turns points into pixels at the device's resolution; the page may be drawn larger or
    // smaller than life (zoom, thumbnails), so scale the size by the page's own resolution.
    const double deviceDpi = m_device ? m_device->logicalDpiY() : 96.0;
    font.setPointSizeF(std::max(0.1, spec.pointSize * m_scale * kMicronsPerInch / deviceDpi));
    return font;
}

QRectF PageRenderer::markRect(const PageItem& item, int start, int length) const
{
    const QFont font = fontOf(item.font);
    const QFontMetricsF fm(font, m_device);
    const QRectF box = rectOf(item.box);
    const double width = fm.horizontalAdvance(item.text);
    double x = box.left();
    if (item.alignment & Qt::AlignHCenter)
        x = box.center().x() - width / 2;
    else if (item.alignment & Qt::AlignRight)
        x = box.right() - width;
    x += fm.horizontalAdvance(item.text.left(start));
    return {x, box.top(), fm.horizontalAdvance(item.text.mid(start, length)), fm.height()};
}

void PageRenderer::paint(QPainter& painter, const Page& page, const std::vector<TextMark>& marks) const
{
    painter.save();
    for (const TextMark& m : marks) {
        if (m.item >= 0 && m.item < int(page.items.size()))
            painter.fillRect(markRect(page.items[size_t(m.item)], m.start, m.length), kMarkColour);
    }
    for (const PageItem& item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Text:
            paintText(painter, item);
            break;
        case PageItem::Kind::Rule: {
            // A rule lies along the top edge of its box, as thick as its weight.
            QRectF r = rectOf(item.box);
            r.setHeight(std::max(1.0, px(pointsToMicrons(item.weight))));
            painter.fillRect(r, item.font.color);
            break;
        }
        case PageItem::Kind::Frame: {
            const double w = std::max(1.0, px(pointsToMicrons(item.weight)));
            QPen pen(item.font.color, w);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rectOf(item.box).adjusted(w / 2, w / 2, -w / 2, -w / 2));
            break;
        }
        }
    }
    painter.restore();
}

void PageRenderer::paintText(QPainter& painter, const PageItem& item) const
{
    if (item.text.isEmpty())
        return;
    painter.setFont(fontOf(item.font));
    painter.setPen(item.font.color);
    int flags = int(item.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine;
    if (!item.clip)
        flags |= Qt::TextDontClip;
    painter.drawText(rectOf(item.box), flags, item.text);
}

} // namespace report
