// The preview window: a report's pages at a zoom, thumbnails, page navigation, text search and
// printing. Modal; its controls speak Portuguese.
#pragma once

#include <QDialog>
#include <functional>

#include "report/Document.h"
#include "report/PreviewSettings.h"
#include "report/TextSearch.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolBar;

namespace report {

class PageView;
class ThumbnailView;

class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    // whole: where `doc` has its page count pending, the whole document, made once the first
    // page is on screen (or when printing or a search needs every page).
    PreviewDialog(DocumentPtr doc, const PreviewSettings& settings, QWidget* parent = nullptr,
                  std::function<DocumentPtr()> whole = {});

    const DocumentPtr& document() const { return m_doc; }
    PageView* pageView() const { return m_view; }
    ThumbnailView* thumbnails() const { return m_thumbs; }
    QLineEdit* searchBox() const { return m_search; }

    void findNext();
    void findPrevious();
    void print();

private:
    QToolBar* makeToolBar(const PreviewSettings& settings);
    void find(SearchDirection direction);
    void pageChanged(int index);
    void zoomChosen(int comboIndex);
    void zoomBy(int steps);
    void showZoom();
    void say(const QString& message);
    // The whole document in place of the one with its count pending; false (and said in the
    // status bar) when it cannot be made.
    bool completeDocument();
    QString countText() const;

    DocumentPtr m_doc;
    PageView* m_view = nullptr;
    ThumbnailView* m_thumbs = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_count = nullptr;   // " de N " beside the page box
    std::function<DocumentPtr()> m_whole;
    QString m_searched;   // the text of the last match
};

} // namespace report
