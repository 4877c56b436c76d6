#include "report/PageRenderer.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace report {

namespace {

const QColor kMarkColour(255, 235, 59);

// Text is laid out at one fixed, whole pixel size and its glyphs are placed on the device at
// the laid-out positions scaled: some platforms round a font's pixel size, which would change
// the length of a text with the zoom and cut a data text at another letter than on paper. The
// size is large enough for exact positions and small enough for the font engine to keep the
// glyphs' metrics in its cache (it caches none wider or taller than 255 pixels).
constexpr int kLayoutPixels = 128;

// Qt's single-line text drawing turns line breaks and tabs into spaces.
void appendSingleLine(QString& to, const QString& text)
{
    const qsizetype from = to.size();
    to += text;
    for (QChar* c = to.data() + from, *end = to.data() + to.size(); c != end; ++c)
        if (*c == u'\r' || *c == u'\n' || *c == u'\t')
            *c = u' ';
}

// A text that QPainter::drawText lays out as one left-to-right line with nothing special to
// treat: no line or paragraph separator, no length variants, no right-to-left script, nothing
// beyond the basic plane. Others are left to QPainter.
bool plain(const QString& text)
{
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        if (c.unicode() < 0x0590)
            return c.unicode() == 0x9c;
        if (c.isSurrogate() || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
        switch (c.direction()) {
        case QChar::DirR: case QChar::DirAL: case QChar::DirRLE: case QChar::DirRLO: case QChar::DirRLI:
        case QChar::DirAN:
            return true;
        default:
            return false;
        }
    });
}

bool sameFont(const FontSpec& a, const FontSpec& b)
{
    return a.pointSize == b.pointSize && a.bold == b.bold && a.italic == b.italic && a.family == b.family;
}

// Glyphs gathered from several texts, drawn with one call per font.
class GlyphBatch {
public:
    // A laid-out run in the given font, its positions scaled and moved by origin.
    void add(const QRawFont& font, const QGlyphRun& laidOut, QPointF origin, double scale)
    {
        auto run = std::find_if(m_runs.begin(), m_runs.end(), [&](const Run& r) {
            return r.font == font && r.flags == laidOut.flags();
        });
        if (run == m_runs.end())
            run = m_runs.insert(m_runs.end(), Run{font, laidOut.flags(), {}, {}});
        run->glyphs.append(laidOut.glyphIndexes());
        const QList<QPointF> at = laidOut.positions();
        for (const QPointF& p : at)
            run->positions.append(origin + p * scale);
    }

    void draw(QPainter& painter)
    {
        for (Run& r : m_runs) {
            if (r.glyphs.isEmpty())
                continue;
            QGlyphRun run;
            run.setRawFont(r.font);
            run.setFlags(r.flags);
            run.setGlyphIndexes(r.glyphs);
            run.setPositions(r.positions);
            painter.drawGlyphRun(QPointF(0, 0), run);
            r.glyphs.clear();
            r.positions.clear();
        }
    }

private:
    struct Run {
        QRawFont font;
        QGlyphRun::GlyphRunFlags flags;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    std::vector<Run> m_runs;
};

// Left and right swap places in a right-to-left painter, as in QPainter::drawText.
Qt::Alignment visualAlignment(Qt::Alignment a, Qt::LayoutDirection direction)
{
    a &= Qt::AlignHorizontal_Mask;
    if (!a)
        a = Qt::AlignLeft;
    if (direction == Qt::RightToLeft && !(a & Qt::AlignAbsolute) && (a & (Qt::AlignLeft | Qt::AlignRight)))
        a ^= Qt::AlignLeft | Qt::AlignRight;
    return a;
}

} // namespace

struct PageRenderer::Face {
    FontSpec wanted;
    QFont font;          // at the layout size
    double scale = 0;    // device pixels per layout pixel
    QTextLayout layout;  // reused for every text in this font
    // A font of the laid-out glyphs (the font itself or a fallback) and the same at the device size.
    std::vector<std::pair<QRawFont, QRawFont>> deviceFonts;

    const QRawFont& onDevice(const QRawFont& laidOut)
    {
        for (const auto& [from, to] : deviceFonts)
            if (from == laidOut)
                return to;
        QRawFont sized = laidOut;
        sized.setPixelSize(kLayoutPixels * scale);
        deviceFonts.emplace_back(laidOut, sized);
        return deviceFonts.back().second;
    }
};

PageRenderer::PageRenderer(const PageSetup& setup, const QRectF& paper)
    : m_paper(paper), m_scale(paper.width() / setup.paperWidth)
{
}

PageRenderer::~PageRenderer() = default;

QRectF PageRenderer::rectOf(const Box& box) const
{
    return {m_paper.left() + px(box.left), m_paper.top() + px(box.top), px(box.width), px(box.height)};
}

PageRenderer::Face& PageRenderer::face(const FontSpec& wanted) const
{
    for (const auto& f : m_faces)
        if (sameFont(f->wanted, wanted))
            return *f;
    auto f = std::make_unique<Face>();
    f->wanted = wanted;
    f->font = QFont(wanted.family);
    f->font.setBold(wanted.bold);
    f->font.setItalic(wanted.italic);
    f->font.setHintingPreference(QFont::PreferNoHinting);
    f->font.setPixelSize(kLayoutPixels);
    f->scale = px(pointsToMicrons(wanted.pointSize)) / kLayoutPixels;
    f->layout.setFont(f->font);
    f->layout.setCacheEnabled(true);
    m_faces.push_back(std::move(f));
    return *m_faces.back();
}

QRectF PageRenderer::markRect(const PageItem& item, int start, int length) const
{
    const Face& f = face(item.font);
    const QFontMetricsF fm(f.font);
    const double k = f.scale;
    const QRectF box = rectOf(item.box);
    const double width = fm.horizontalAdvance(item.text) * k;
    double x = box.left();
    if (item.alignment & Qt::AlignHCenter)
        x = box.center().x() - width / 2;
    else if (item.alignment & Qt::AlignRight)
        x = box.right() - width;
    x += fm.horizontalAdvance(item.text.left(start)) * k;
    QRectF mark(x, box.top(), fm.horizontalAdvance(item.text.mid(start, length)) * k, fm.height() * k);
    if (item.clip) {   // what is cut off is not shown, so not marked either
        const double right = box.right() + px(item.room);
        mark.setLeft(std::clamp(mark.left(), box.left(), right));
        mark.setRight(std::clamp(mark.right(), box.left(), right));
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
    const PageItems& items = page.items;
    for (size_t i = 0; i < items.size();) {
        const PageItem& item = items[i];
        switch (item.kind) {
        case PageItem::Kind::Text: {
            // Texts that follow one another in one font and colour are laid out and drawn together.
            size_t end = i + 1;
            while (end < items.size() && items[end].kind == PageItem::Kind::Text && sameFont(items[end].font, item.font)
                   && items[end].font.color == item.font.color)
                ++end;
            paintTexts(painter, &items[i], end - i);
            i = end;
            continue;
        }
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
        ++i;
    }
    painter.restore();
}

// Each text is laid out as QPainter::drawText lays out one line in a rectangle (hanging from
// its top, aligned, cut by it only when it does not fit), but in layout pixels, and its glyphs
// are then drawn at the device size where the layout put them. The glyphs of a run of texts
// are drawn together, one call per font: a PDF then records no change of font, colour or
// transformation per text.
void PageRenderer::paintTexts(QPainter& painter, const PageItem* items, size_t count) const
{
    Face& f = face(items[0].font);
    const double k = f.scale;
    if (!(k > 0))
        return;
    painter.setPen(items[0].font.color);
    const Qt::LayoutDirection direction = painter.layoutDirection();
    QTextOption option;
    option.setTextDirection(direction);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    QTextLayout& layout = f.layout;
    layout.setTextOption(option);
    const double m11 = k * painter.transform().m11();
    const bool roundBounds = painter.transform().type() <= QTransform::TxScale && m11 != 0;

    GlyphBatch batch;
    QString text;
    for (size_t i = 0; i < count; ++i) {
        const PageItem& item = items[i];
        if (item.text.isEmpty())
            continue;
        if (!plain(item.text)) {
            batch.draw(painter);
            paintTextScaled(painter, item, f);
            continue;
        }
        text.clear();
        appendSingleLine(text, item.text);
        const Qt::Alignment align = visualAlignment(item.alignment, direction);
        QRectF box = rectOf(item.box);
        QTextLine line;
        QList<QGlyphRun> runs;
        // More than one line after all, or a font that cannot be sized (no real font): Qt's way.
        auto layOut = [&] {
            layout.setText(text);
            layout.beginLayout();
            line = layout.createLine();
            line.setLineWidth(0x01000000);
            layout.endLayout();
            runs = line.glyphRuns();
            return line.textLength() == text.size() && std::none_of(runs.begin(), runs.end(), [&](const QGlyphRun& run) {
                       return !f.onDevice(run.rawFont()).isValid();
                   });
        };
        double x = 0, width = 0;
        bool cut = false;
        auto place = [&] {
            const QRectF r(0, 0, box.width() / k, box.height() / k);   // the box in layout pixels
            width = line.naturalTextWidth();
            const double advance = line.horizontalAdvance();
            double boundsX = 0;
            x = 0;
            if (align & Qt::AlignRight) {
                x = r.width() - advance;
                boundsX = r.width() - width;
            } else if (align & Qt::AlignHCenter) {
                x = (r.width() - advance) / 2;
                boundsX = (r.width() - width) / 2;
                if (roundBounds)   // whether it fits is judged at whole device pixels, as QPainter does
                    boundsX = std::round(boundsX * m11) / m11;
            }
            cut = item.clip && !r.contains(QRectF(boundsX, 0, width, line.height()));
            return width <= r.width();
        };
        bool drawable = layOut();
        if (drawable && !place() && item.clip) {
            const QString fitted = fitText(item, f, text, align, box);
            if (fitted != text) {
                text = fitted;
                drawable = layOut();
            }
            if (drawable)
                place();
        }
        if (!drawable) {
            batch.draw(painter);
            paintTextScaled(painter, item, f);
            continue;
        }
        const QPointF origin(box.left() + x * k, box.top());

        if (cut) {
            batch.draw(painter);
            painter.save();
            painter.setClipRect(box, Qt::IntersectClip);
        }
        for (const QGlyphRun& run : runs)
            batch.add(f.onDevice(run.rawFont()), run, origin, k);
        if (cut) {
            batch.draw(painter);
            painter.restore();
        }
    }
    batch.draw(painter);
}

// Qt's own text drawing under a scaled painter, for the texts it treats specially.
void PageRenderer::paintTextScaled(QPainter& painter, const PageItem& item, const Face& f) const
{
    QRectF box = rectOf(item.box);
    const double k = f.scale;
    int flags = int(item.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine;
    QString text = item.text;
    if (item.clip) {
        if (QFontMetricsF(f.font).horizontalAdvance(text) > box.width() / k)
            text = fitText(item, f, text, visualAlignment(item.alignment, painter.layoutDirection()), box);
    } else {
        flags |= Qt::TextDontClip;
    }
    painter.save();
    painter.translate(box.topLeft());
    painter.scale(k, k);
    painter.setFont(f.font);
    painter.setPen(item.font.color);
    painter.drawText(QRectF(0, 0, box.width() / k, box.height() / k), flags, text);
    painter.restore();
}

// A kept text wider than its box: a text aligned left takes the room after its box too, and
// what is wider than that is cut at a whole character with "…" at the cut.
QString PageRenderer::fitText(const PageItem& item, const Face& f, const QString& text, Qt::Alignment align,
                              QRectF& box) const
{
    if (item.room > 0 && (align & Qt::AlignLeft))
        box.setWidth(box.width() + px(item.room));
    return QFontMetricsF(f.font).elidedText(text, Qt::ElideRight, box.width() / f.scale, Qt::TextSingleLine);
}

} // namespace report
