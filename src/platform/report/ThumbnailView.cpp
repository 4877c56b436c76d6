/*
 * Shows the pages as a list with one row per page. The model holds just the page count, while the
 * delegate draws each thumbnail from the document when its row is painted and caches the image.
 * The view keeps both in step when the document is replaced. Moves of the current row made by the
 * program are marked with m_syncing, so pageChosen reports the user's choices and not those moves.
 */
#include "report/ThumbnailView.h"

#include <QAbstractListModel>
#include <QCache>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <cmath>

#include "report/PageRenderer.h"

namespace report {

namespace {

class ThumbnailModel : public QAbstractListModel {
public:
    ThumbnailModel(int pages, QObject* parent) : QAbstractListModel(parent), m_pages(pages) {}
    // More pages at the end (a count that followed the first pages).
    void setPages(int pages)
    {
        // The row ranges are inclusive and the count changes between the begin and end calls, as
        // Qt's model contract demands. Going from 3 to 10 pages inserts rows 3 to 9; going from 10
        // to 7 removes rows 7 to 9.
        if (pages > m_pages) {
            beginInsertRows({}, m_pages, pages - 1);
            m_pages = pages;
            endInsertRows();
        } else if (pages < m_pages) {
            beginRemoveRows({}, pages, m_pages - 1);
            m_pages = pages;
            endRemoveRows();
        }
    }
    // A list has no children, so a valid parent has no rows.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_pages; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return QString::number(index.row() + 1);
        return {};
    }

private:
    int m_pages;
};

class ThumbnailDelegate : public QStyledItemDelegate {
public:
    ThumbnailDelegate(DocumentPtr doc, QSize thumb, int highlight, QObject* parent)
        : QStyledItemDelegate(parent), m_doc(std::move(doc)), m_thumb(thumb), m_highlight(highlight)
    {
    }

    void setDocument(DocumentPtr doc)
    {
        m_doc = std::move(doc);
        // The images are keyed by page number alone, so those of the former document would
        // otherwise be shown for the new one.
        m_images.clear();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // Must agree with paint(): the thumbnail with room for the highlight frame on all four
        // sides, then one line for the page number and 2 spare pixels. A thumbnail 80 wide with a
        // highlight of 3 makes a cell 86 wide.
        return {m_thumb.width() + 2 * m_highlight, m_thumb.height() + 2 * m_highlight + option.fontMetrics.height() + 2};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect cell = option.rect;
        const QRect image(cell.left() + m_highlight, cell.top() + m_highlight, m_thumb.width(), m_thumb.height());
        painter->drawImage(image.topLeft(), thumbnail(index.row()));
        const bool current = option.state & QStyle::State_Selected;
        if (current) {
            QPen pen(option.palette.color(QPalette::Highlight), m_highlight);
            pen.setJoinStyle(Qt::MiterJoin);
            painter->setPen(pen);
            // A pen is centred on the line it draws. Moving the rectangle out by half the pen's
            // width puts the whole frame in the margin around the image, covering none of the
            // page.
            const double half = m_highlight / 2.0;
            painter->drawRect(QRectF(image).adjusted(-half, -half, half, half));
        } else {
            painter->setPen(option.palette.color(QPalette::Mid));
            // With a pen one pixel wide, drawRect() reaches one pixel beyond the rectangle's size,
            // hence the -1 that keeps the outline on the image.
            painter->drawRect(image.adjusted(0, 0, -1, -1));
        }
        painter->setPen(option.palette.color(QPalette::Text));
        QFont font = option.font;
        font.setBold(current);
        painter->setFont(font);
        painter->drawText(QRect(cell.left(), image.bottom() + m_highlight + 1, cell.width(), option.fontMetrics.height()),
                          Qt::AlignCenter, index.data().toString());
    }

private:
    // Answers the cached image or renders the page into a new one. The reference lasts until the
    // cache next drops that image, so it is to be used at once, as paint() does.
    const QImage& thumbnail(int page) const
    {
        if (const QImage* cached = m_images.object(page))
            return *cached;
        auto* image = new QImage(m_thumb, QImage::Format_ARGB32_Premultiplied);
        image->fill(Qt::white);
        QPainter p(image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        PageRenderer(m_doc->pageSetup(), QRectF(QPointF(0, 0), m_thumb)).paint(p, m_doc->page(page));
        p.end();
        // The cache takes ownership and discards the least recently used images beyond 64. With
        // the default cost of 1 the new image fits, so it is still there to be returned.
        m_images.insert(page, image);
        return *image;
    }

    DocumentPtr m_doc;
    QSize m_thumb;
    int m_highlight;
    mutable QCache<int, QImage> m_images{64};
};

int thumbnailWidth(ThumbnailSettings::Size size)
{
    switch (size) {
    case ThumbnailSettings::Size::Small: return 80;
    case ThumbnailSettings::Size::Medium: return 120;
    case ThumbnailSettings::Size::Large: return 160;
    }
    return 80;
}

} // namespace

ThumbnailView::ThumbnailView(DocumentPtr doc, const ThumbnailSettings& settings, QWidget* parent)
    : QListView(parent)
{
    setAccessibleName(QStringLiteral("Miniaturas"));
    const PageSetup& s = doc->pageSetup();
    const int w = thumbnailWidth(settings.size);
    // The height follows the paper's proportions, computed in floating point and rounded: paper of
    // 210000 by 297000 at a width of 80 gives 113.
    m_thumb = QSize(w, int(std::lround(double(w) * s.paperHeight / s.paperWidth)));
    const int highlight = std::max(1, settings.pageHighlightWidth);

    // setModel() also creates the selection model, so it must come before the connection to
    // currentChanged below.
    setModel(new ThumbnailModel(doc->pageCount(), this));
    setItemDelegate(new ThumbnailDelegate(doc, m_thumb, highlight, this));
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    // Pages of one size need no measuring one by one, so even thousands are laid out in one
    // pass; in batches the first thumbnails waited for the later ones' turns.
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The spacing lies on both sides of an item, so half of deadSpace here adds up to the whole
    // deadSpace counted in the fixed width.
    setSpacing(settings.deadSpace / 2);
    setBackgroundRole(QPalette::Window);
    setFrameShape(QFrame::NoFrame);
    setFixedWidth(m_thumb.width() + 2 * highlight + settings.deadSpace + verticalScrollBar()->sizeHint().width());

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        if (!m_syncing && index.isValid())
            emit pageChosen(index.row());
    });
    setCurrentPage(0);
}

void ThumbnailView::setDocument(DocumentPtr doc)
{
    // The delegate gets the new document before the rows change, so an added row is not painted
    // from the old one.
    static_cast<ThumbnailDelegate*>(itemDelegate())->setDocument(doc);
    // Removing rows can move the current index, which must not be announced as a page the user
    // chose.
    m_syncing = true;
    static_cast<ThumbnailModel*>(model())->setPages(doc->pageCount());
    m_syncing = false;
    viewport()->update();
}

int ThumbnailView::currentPage() const
{
    // Gives -1 when there is no current row, as in an empty document.
    return currentIndex().row();
}

void ThumbnailView::setCurrentPage(int index)
{
    const QModelIndex i = model()->index(index, 0);
    // Returning early for the page already current also leaves the scroll position alone.
    if (!i.isValid() || i == currentIndex())
        return;
    m_syncing = true;
    setCurrentIndex(i);
    m_syncing = false;
    scrollTo(i);
}

} // namespace report
