/*
 * Builds the preview window and keeps its controls in step with the page view. The view holds the
 * current page, the zoom and the marked match: buttons and boxes ask it to move or scale, and its
 * signals come back through pageChanged and showZoom, which write the boxes with their signals
 * blocked so that nothing circles. A document may arrive with its count pending; completeDocument
 * then swaps in the whole one, after the first paint or sooner if the last page, a search or
 * printing needs it. Those three must call it before they use m_doc.
 */
#include "report/PreviewDialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "report/PageView.h"
#include "report/PrintOutput.h"
#include "report/ThumbnailView.h"

namespace report {

namespace {

// Kept in ascending order, which the binary searches in zoomBy require. In the combo box they
// follow the fixed entries, so step 3, 75 per cent, is entry 5.
constexpr std::array kZoomSteps{10, 25, 50, 75, 100, 125, 150, 200, 300, 400};
constexpr int kFixedZoomItems = 2;   // "Largura da página", "Página inteira", then the steps

// Without a key the action gets no shortcut and its tip stands alone; with one the tip ends in the
// key's native name in brackets.
QAction* addButton(QToolBar* bar, const QString& text, const QString& tip, const QKeySequence& key = {})
{
    QAction* a = bar->addAction(text);
    a->setToolTip(key.isEmpty() ? tip : QStringLiteral("%1 (%2)").arg(tip, key.toString(QKeySequence::NativeText)));
    if (!key.isEmpty())
        a->setShortcut(key);
    return a;
}

// A key, then the platform's own keys for the same command (each once: a key bound twice
// would be ambiguous and do nothing).
QList<QKeySequence> withPlatformKeys(const QKeySequence& key, QKeySequence::StandardKey standard)
{
    // The given key stays first. If the platform lists F3 and Ctrl+G and the key is F3, the result
    // is F3, Ctrl+G.
    QList<QKeySequence> keys{key};
    for (const QKeySequence& k : QKeySequence::keyBindings(standard))
        if (!keys.contains(k))
            keys << k;
    return keys;
}

} // namespace

// The view and the thumbnails are made before the tool bar, which connects to the thumbnails, and
// every label and box before the first pageChanged, which writes to them. With an empty `whole`
// the dialog stays with the pages of `doc`, even if its count is pending.
PreviewDialog::PreviewDialog(DocumentPtr doc, const PreviewSettings& settings, QWidget* parent,
                             std::function<DocumentPtr()> whole)
    : QDialog(parent), m_doc(std::move(doc)), m_whole(std::move(whole))
{
    setWindowTitle(QStringLiteral("Visualização de impressão"));
    // These replace the whole set of flags a dialog starts with, so each wanted button is named;
    // they are set before the window is shown, as changing them later would hide it.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setModal(true);
    resize(900, 700);

    m_view = new PageView(m_doc, this);
    m_thumbs = new ThumbnailView(m_doc, settings.thumbnails, this);
    m_thumbs->setVisible(settings.thumbnails.enabled && settings.thumbnails.visible);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeToolBar(settings));
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(m_thumbs);
    body->addWidget(m_view, 1);
    layout->addLayout(body, 1);
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_status = new QLabel(status);
    // Room for the count that follows page 1, so the line is not cut until the next layout.
    m_status->setMinimumWidth(m_status->fontMetrics().horizontalAdvance(QStringLiteral("Página 0000000 de 0000000")));
    m_message = new QLabel(status);
    status->addWidget(m_status);
    status->addWidget(m_message, 1);
    layout->addWidget(status);

    connect(m_view, &PageView::currentPageChanged, this, &PreviewDialog::pageChanged);
    connect(m_view, &PageView::zoomChanged, this, &PreviewDialog::showZoom);
    connect(m_thumbs, &ThumbnailView::pageChosen, m_view, &PageView::goToPage);
    if (m_doc->countPending() && m_whole) {
        // The count (a scan of the whole list) waits until the first page is on screen.
        connect(m_view, &PageView::painted, this, [this] {
            // The zero timer lets the call that emitted painted() return before the view's
            // document is replaced. If a search or printing has completed the document meanwhile,
            // completeDocument returns at once.
            QTimer::singleShot(0, this, [this] { completeDocument(); });
        }, Qt::SingleShotConnection);
    }

    // Comes after zoomChanged is connected, so that a signal raised here already reaches the combo
    // box.
    m_view->setZoom(settings.zoomMode, settings.zoomPercentage);
    // The view starts at page 0, so no change of page need be signalled; the first texts are
    // written by hand.
    pageChanged(0);
    if (settings.maximized) {
        // Also fill the screen where no window manager maximises.
        if (QScreen* s = screen())
            setGeometry(s->availableGeometry());
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    // Keys go to the pages from the start, not to a box in the tool bar.
    m_view->setFocus();
}

// Sets m_search only where text search is enabled; otherwise it stays null, which find() checks.
QToolBar* PreviewDialog::makeToolBar(const PreviewSettings& settings)
{
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    connect(addButton(bar, QStringLiteral("Imprimir..."), QStringLiteral("Imprimir o relatório"), QKeySequence::Print),
            &QAction::triggered, this, &PreviewDialog::print);
    bar->addSeparator();

    QAction* thumbs = addButton(bar, QStringLiteral("Miniaturas"), QStringLiteral("Mostrar ou ocultar as miniaturas"));
    thumbs->setCheckable(true);
    // The same condition as in the constructor, so button and thumbnails start out alike. It is
    // set before toggled is connected.
    thumbs->setChecked(settings.thumbnails.enabled && settings.thumbnails.visible);
    thumbs->setEnabled(settings.thumbnails.enabled);
    connect(thumbs, &QAction::toggled, m_thumbs, &QWidget::setVisible);
    bar->addSeparator();

    connect(addButton(bar, QStringLiteral("«"), QStringLiteral("Primeira página"), QKeySequence(Qt::CTRL | Qt::Key_Home)),
            &QAction::triggered, this, [this] { m_view->goToPage(0); });
    connect(addButton(bar, QStringLiteral("‹"), QStringLiteral("Página anterior"), QKeySequence(Qt::CTRL | Qt::Key_PageUp)),
            &QAction::triggered, this, [this] { m_view->goToPage(m_view->currentPage() - 1); });
    bar->addWidget(new QLabel(QStringLiteral(" Página "), bar));
    m_pageBox = new QSpinBox(bar);
    // While the count is pending this ends at the pages at hand; completeDocument sets the full
    // range. It also lifts the value from 0 to 1, which moves nothing because valueChanged is
    // connected further down.
    m_pageBox->setRange(1, m_doc->pageCount());
    // A typed number counts only on Enter or when the box loses focus, so typing 12 does not go to
    // page 1 first.
    m_pageBox->setKeyboardTracking(false);
    m_pageBox->setToolTip(QStringLiteral("Ir para a página"));
    m_pageBox->setAccessibleName(QStringLiteral("Página"));
    bar->addWidget(m_pageBox);
    m_count = new QLabel(QStringLiteral(" de %1 ").arg(countText()), bar);
    m_count->setMinimumWidth(m_count->fontMetrics().horizontalAdvance(QStringLiteral(" de 0000000 ")));
    bar->addWidget(m_count);
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int n) { m_view->goToPage(n - 1); });
    connect(addButton(bar, QStringLiteral("›"), QStringLiteral("Próxima página"), QKeySequence(Qt::CTRL | Qt::Key_PageDown)),
            &QAction::triggered, this, [this] { m_view->goToPage(m_view->currentPage() + 1); });
    // The last page is known only once the count is, so the document is completed first; if that
    // fails the view stays where it is.
    connect(addButton(bar, QStringLiteral("»"), QStringLiteral("Última página"), QKeySequence(Qt::CTRL | Qt::Key_End)),
            &QAction::triggered, this, [this] {
                if (completeDocument())
                    m_view->goToPage(m_doc->pageCount() - 1);
            });
    bar->addSeparator();

    connect(addButton(bar, QStringLiteral("−"), QStringLiteral("Reduzir"), QKeySequence::ZoomOut),
            &QAction::triggered, this, [this] { zoomBy(-1); });
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setToolTip(QStringLiteral("Zoom"));
    m_zoomBox->addItem(QStringLiteral("Largura da página"));
    m_zoomBox->addItem(QStringLiteral("Página inteira"));
    for (int z : kZoomSteps)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(z));
    bar->addWidget(m_zoomBox);
    // activated comes only from a choice by the user, so entries selected by showZoom do not set
    // the zoom again.
    connect(m_zoomBox, &QComboBox::activated, this, &PreviewDialog::zoomChosen);
    connect(addButton(bar, QStringLiteral("+"), QStringLiteral("Ampliar"), QKeySequence::ZoomIn),
            &QAction::triggered, this, [this] { zoomBy(1); });
    bar->addSeparator();

    if (settings.textSearch.enabled) {
        m_search = new QLineEdit(bar);
        m_search->setClearButtonEnabled(true);
        m_search->setMaximumWidth(240);
        m_search->setAccessibleName(QStringLiteral("Localizar texto"));
        if (settings.textSearch.defaultText == QLatin1String("<FindText>"))
            m_search->setPlaceholderText(QStringLiteral("Localizar texto"));
        else
            m_search->setText(settings.textSearch.defaultText);
        bar->addWidget(m_search);
        connect(m_search, &QLineEdit::returnPressed, this, &PreviewDialog::findNext);
        // Named for the search, so that they are not taken for the page buttons; F3 and
        // Shift+F3 wherever the platform's own keys for them differ.
        QAction* previous = addButton(bar, QStringLiteral("Localizar anterior"),
                                      QStringLiteral("Localizar a ocorrência anterior"), QKeySequence(Qt::SHIFT | Qt::Key_F3));
        // Replaces the single shortcut set by addButton; the tip goes on naming that first key.
        previous->setShortcuts(withPlatformKeys(QKeySequence(Qt::SHIFT | Qt::Key_F3), QKeySequence::FindPrevious));
        connect(previous, &QAction::triggered, this, &PreviewDialog::findPrevious);
        QAction* next = addButton(bar, QStringLiteral("Localizar próxima"),
                                  QStringLiteral("Localizar a próxima ocorrência"), QKeySequence(Qt::Key_F3));
        next->setShortcuts(withPlatformKeys(QKeySequence(Qt::Key_F3), QKeySequence::FindNext));
        connect(next, &QAction::triggered, this, &PreviewDialog::findNext);
        // It has no button, and adding it to the dialog is what makes its shortcut work. Selecting
        // the old text lets typing replace it.
        auto* focusSearch = new QAction(this);
        focusSearch->setShortcut(QKeySequence::Find);
        addAction(focusSearch);
        connect(focusSearch, &QAction::triggered, this, [this] { m_search->setFocus(); m_search->selectAll(); });
        bar->addSeparator();
    }

    // Takes up the free width and so pushes the close button to the far end.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    connect(addButton(bar, QStringLiteral("Fechar"), QStringLiteral("Fechar a visualização")), &QAction::triggered,
            this, &QDialog::reject);
    return bar;
}

// Takes an index from 0 and shows it from 1. Also called by completeDocument to rewrite the count
// when the page itself has not changed.
void PreviewDialog::pageChanged(int index)
{
    {
        // Without this setValue would emit valueChanged and send the view to the page it has just
        // reported.
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setValue(index + 1);
    }
    m_thumbs->setCurrentPage(index);
    m_status->setText(QStringLiteral("Página %1 de %2").arg(index + 1).arg(countText()));
}

// Shows an ellipsis while pending, because pageCount() then covers only the pages at hand.
QString PreviewDialog::countText() const
{
    return m_doc->countPending() ? QStringLiteral("…") : QString::number(m_doc->pageCount());
}

// True means the caller may go on: the document is complete, was just completed, or there is no
// `whole` to ask for more. After a failure m_doc is unchanged, so the next call tries again.
bool PreviewDialog::completeDocument()
{
    if (!m_doc->countPending() || !m_whole)
        return true;
    DocumentPtr whole;
    try {
        whole = m_whole();
    } catch (const std::exception& e) {
        // The pages at hand stay; what needs the others is not done.
        say(QString::fromUtf8(e.what()));
        return false;
    }
    // Dialog, view and thumbnails change together, since they pass page indexes to one another.
    m_doc = whole;
    m_view->setDocument(whole);
    m_thumbs->setDocument(whole);
    {
        // The range grows before pageChanged sets the value, which the box would otherwise cut to
        // its old maximum. Blocked because a new range can itself change the value.
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setRange(1, whole->pageCount());
    }
    m_count->setText(QStringLiteral(" de %1 ").arg(countText()));
    pageChanged(m_view->currentPage());
    return true;
}

// Entry 5 is step 3, 75 per cent. The extra entry showZoom may add, number 12, has no step behind
// it; the bound keeps it from reading past the array and the zoom stays as it is.
void PreviewDialog::zoomChosen(int comboIndex)
{
    if (comboIndex == 0)
        m_view->setZoom(ZoomMode::PageWidth);
    else if (comboIndex == 1)
        m_view->setZoom(ZoomMode::WholePage);
    else if (comboIndex - kFixedZoomItems < int(kZoomSteps.size()))
        m_view->setZoom(ZoomMode::Percentage, kZoomSteps[size_t(comboIndex - kFixedZoomItems)]);
    m_view->setFocus();
}

// Works from the percentage in effect, so it also leaves the page width and whole page modes for a
// fixed step.
void PreviewDialog::zoomBy(int steps)
{
    const int now = m_view->zoomPercentage();
    int next = now;
    if (steps > 0) {
        // The first step above the present zoom: 100 and 110 both give 125, and 400 stays 400.
        auto it = std::upper_bound(kZoomSteps.begin(), kZoomSteps.end(), now);
        next = it == kZoomSteps.end() ? kZoomSteps.back() : *it;
    } else {
        // The step before the first one not below the present zoom: 110 gives 100, 100 gives 75,
        // and 10 stays 10.
        auto it = std::lower_bound(kZoomSteps.begin(), kZoomSteps.end(), now);
        next = it == kZoomSteps.begin() ? kZoomSteps.front() : *(it - 1);
    }
    m_view->setZoom(ZoomMode::Percentage, next);
}

// Follows the view whichever way the zoom was set.
void PreviewDialog::showZoom()
{
    const QSignalBlocker block(m_zoomBox);
    switch (m_view->zoomMode()) {
    case ZoomMode::PageWidth:
        m_zoomBox->setCurrentIndex(0);
        return;
    case ZoomMode::WholePage:
        m_zoomBox->setCurrentIndex(1);
        return;
    case ZoomMode::Percentage:
        break;
    }
    // A zoom between the steps (Ctrl+wheel) shows in an extra last entry.
    const QString text = QStringLiteral("%1%").arg(m_view->zoomPercentage());
    // The count of permanent entries, 12, and so also the index of the extra one.
    const int steps = kFixedZoomItems + int(kZoomSteps.size());
    int i = m_zoomBox->findText(text);
    if (i < 0 || i >= steps) {
        // The extra entry is added once and then rewritten, so the list never holds more than one.
        if (m_zoomBox->count() == steps)
            m_zoomBox->addItem(text);
        else
            m_zoomBox->setItemText(steps, text);
        i = steps;
    }
    m_zoomBox->setCurrentIndex(i);
}

void PreviewDialog::findNext()
{
    find(SearchDirection::Forward);
}

void PreviewDialog::findPrevious()
{
    find(SearchDirection::Backward);
}

// Both directions share this; it does nothing when search is disabled or the box is empty.
void PreviewDialog::find(SearchDirection direction)
{
    if (!m_search)
        return;
    const QString text = m_search->text();
    if (text.isEmpty())
        return;
    const bool forward = direction == SearchDirection::Forward;
    // Go on from the last match of the same text, else from the page on screen.
    const SearchHit& last = m_view->hit();
    const int page = m_view->currentPage();
    // Backward starts from the end of the page, so matches on the page itself are met first.
    TextPosition from = forward ? TextPosition::pageStart(page) : TextPosition::pageEnd(page);
    // Texts are compared folded, so one that folds to the same form carries on from the match.
    // After a failed search no match is marked, and the next starts from the page. `from` is a
    // copy, so showHit below cannot change it.
    if (last.found() && foldForSearch(text) == foldForSearch(m_searched))
        from = last.at;

    // A long report is searched page by page; the cursor comes back also when the search throws.
    struct WaitCursor {
        WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    };
    // Must precede findText, which reads *m_doc. On failure its message stays in the status bar.
    if (!completeDocument())
        return;
    // The lambda limits the wait cursor to the search, so it is gone before the match is shown.
    const SearchHit hit = [&] {
        const WaitCursor wait;
        return findText(*m_doc, text, from, direction);
    }();
    m_searched = text;
    m_view->showHit(hit);
    if (!hit.found())
        say(QStringLiteral("Texto não encontrado: \"%1\".").arg(text));
    else if (forward ? hit.at <= from : from <= hit.at)
        say(forward ? QStringLiteral("Fim do relatório alcançado; busca continuada do início.")
                    : QStringLiteral("Início do relatório alcançado; busca continuada do fim."));
    else
        say(QString());
}

// The whole document is needed first, as the print dialog takes its page limits from the count.
void PreviewDialog::print()
{
    if (!completeDocument())
        return;
    const PrintResult printed = printWithDialog(m_doc, m_view->currentPage(), this);
    const QString file = QDir::toNativeSeparators(printed.file);
    switch (printed.outcome) {
    case PrintResult::Outcome::Cancelled:
        say(QString());
        break;
    case PrintResult::Outcome::Done:
        // A file name is present only for PDF output, so it is tested before the printer's name.
        say(!printed.file.isEmpty() ? QStringLiteral("PDF gravado em %1.").arg(file)
            : printed.printer.isEmpty() ? QStringLiteral("Relatório enviado para a impressora.")
                                        : QStringLiteral("Relatório enviado para a impressora %1.").arg(printed.printer));
        break;
    case PrintResult::Outcome::Failed:
        say(!printed.file.isEmpty() ? QStringLiteral("Não foi possível gravar o PDF em %1.").arg(file)
                                    : QStringLiteral("Não foi possível enviar o relatório para a impressora."));
        break;
    case PrintResult::Outcome::Stopped:
        say(!printed.file.isEmpty() ? QStringLiteral("Gravação do PDF cancelada; nada foi gravado em %1.").arg(file)
                                    : QStringLiteral("Impressão cancelada."));
        break;
    }
}

// Replaces the previous message; an empty one clears it.
void PreviewDialog::say(const QString& message)
{
    m_message->setText(message);
}

} // namespace report
