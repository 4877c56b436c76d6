// A column of small page images, one per page, the current page framed; a click goes to that
// page. Only the thumbnails in view are drawn, and the last ones drawn are kept.
#pragma once

#include <QListView>

#include "report/Document.h"
#include "report/PreviewSettings.h"

namespace report {

class ThumbnailView : public QListView {
    Q_OBJECT
public:
    ThumbnailView(DocumentPtr doc, const ThumbnailSettings& settings, QWidget* parent = nullptr);

    void setCurrentPage(int index);
    // The same report with its pages counted (more or fewer of them).
    void setDocument(DocumentPtr doc);
    int currentPage() const;
    QSize thumbnailSize() const { return m_thumb; }

signals:
    void pageChosen(int index);

private:
    QSize m_thumb;
    bool m_syncing = false;
};

} // namespace report
