#include "report/PageRenderer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace report {

namespace {
const QColor kMarkColour(255, 235, 59);
}

PageRenderer::PageRenderer(const PageSetup& setup, const QRectF& paper)
    : m_paper(paper), m_scale(paper.width() / setup.paperWidth)
{
}

QRectF PageRenderer::rectOf(const Box& box) const
{
    return {m_paper.left() + px(box.left), m_paper.top() + px(box.top), px(box.width), px(box.height)};
}

// Text is laid out at a large, whole pixel size and scaled onto the device: some platforms
// round a font's pixel size, which would change the length of a text with the zoom and cut
// a data text at another letter than on paper.
namespace {
constexpr double kLayoutPixelsPerPoint = 100;
}

QFont PageRenderer::layoutFont(const FontSpec& spec)
{
    QFont font(spec.family);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPixelSize(std::max(1, int(std::lround(spec.pointSize * kLayoutPixelsPerPoint))));
    return font;
}

double PageRenderer::textScale(const FontSpec& spec) const
{
    const double wanted = px(pointsToMicrons(spec.pointSize));
    return wanted / std::max(1.0, std::round(spec.pointSize * kLayoutPixelsPerPoint));
}

QRectF PageRenderer::markRect(const PageItem& item, int start, int length) const
{
    const QFontMetricsF fm(layoutFont(item.font));
    const double k = textScale(item.font);
    const QRectF box = rectOf(item.box);
    const double width = fm.horizontalAdvance(item.text) * k;
    double x = box.left();
    if (item.alignment & Qt::AlignHCenter)
        x = box.center().x() - width / 2;
    else if (item.alignment & Qt::AlignRight)
        x = box.right() - width;
    x += fm.horizontalAdvance(item.text.left(start)) * k;
    QRectF mark(x, box.top(), fm.horizontalAdvance(item.text.mid(start, length)) * k, fm.height() * k);
    if (item.clip) {   // what the box cuts off is not shown, so not marked either
        mark.setLeft(std::clamp(mark.left(), box.left(), box.right()));
        mark.setRight(std::clamp(mark.right(), box.left(), box.right()));
    }
    return mark;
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
    const QRectF box = rectOf(item.box);
    const double k = textScale(item.font);
    int flags = int(item.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine;
    if (!item.clip)
        flags |= Qt::TextDontClip;
    painter.save();
    painter.translate(box.topLeft());
    painter.scale(k, k);
    painter.setFont(layoutFont(item.font));
    painter.setPen(item.font.color);
    painter.drawText(QRectF(0, 0, box.width() / k, box.height() / k), flags, item.text);
    painter.restore();
}

} // namespace report
